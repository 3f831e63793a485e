// The active mode and the mode selector of the main panel: the list of mode names, the index
// of the chosen mode, and the mode change.
#pragma once

#include <string>
#include <vector>

#include "tovarin/module.h"
#include "tovarin/types.h"

struct ModeSelector {
  std::vector<std::string> names;   // the modes' names in list order (the selector's labels)
  int choice = 0;                   // index of the chosen mode in the mode list
  std::vector<const char*> labels;  // the selector control's item list: the names and a null
};

extern ModeSelector modeSelector;

// Makes a mode the active one, given by record, or by name (ignoring case) when `mode` is null.
// A record not in the mode list changes nothing; an unknown name leaves the selector past the
// last mode and the active mode unchanged.
QV_EXTERN_C void SetActiveMode(QVMode* mode, const char* name) noexcept;

// Activates the mode at the selector's choice. From the control, the choice is read from it
// first and the panel layout is applied only when it differs from the outgoing mode's.
void ChangeMode(bool from_control);

// Fills the selector's names from the mode list / empties them.
void BuildModeNames();
void FreeModeNames();

// Panel pieces of the selector and of the mode layouts. They act on controls of the main panel
// and complete with it.
void CreateModeSelectorControl();
int ReadModeSelectorChoice();
void ErasePanelDrawingArea();
void ApplyModeLayout(int32_t layout);
void RedrawModeSelector();
void RedrawTimelineGlyphs();
