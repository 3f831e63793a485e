// The module side of the workspace panel's life: what modes and handlers hear when the panel's
// controls exist and when the panel opens.
#pragma once

// Once the main panel's controls exist: the mode selector, every mode's and handler's
// create_interface, and the effects' notification.
void CreateModuleInterfaces();

// Once the main panel is open: every mode's deactivate, every handler's interface_opened, and
// the effects' notification (9, 2).
void NotifyInterfaceOpened();
