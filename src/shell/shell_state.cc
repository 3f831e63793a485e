/*
 * Defines the one ShellState instance, shell, at namespace scope.
 */
#include "shell/shell_state.h"

ShellState shell;
