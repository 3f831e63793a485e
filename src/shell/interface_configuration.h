// Switching the panel between its three layouts (0, 1, 2).
#pragma once

// Hides the controls of the current layout, sets iInterface_Configuration, lays the panel out
// for `configuration` and shows it again.
void SetInterfaceConfiguration(int configuration);
