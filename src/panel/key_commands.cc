#include "panel/key_commands.h"

// The clipboard commands arrive with key editing; until then the buttons change nothing.
void RunPanelKeyCommand(PanelKeyCommand, int32_t) {}
