// The module side of the workspace panel's life: what modes, handlers and effects hear when the
// panel's controls exist and when the panel opens.
#pragma once

// Once the main panel's controls exist: with at least one mode, the mode selector (names and
// control), every mode's create_interface and the first mode as the active one; then every
// handler's create_interface and the effects' event (9, 1).
void CreateModuleInterfaces();

// Once the main panel is open: every mode's deactivate, every handler's interface_opened, and
// the effects' event (9, 2).
void NotifyInterfaceOpened();
