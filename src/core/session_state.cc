/*
 * Defines the one session record that activation, playback and refresh share.
 */
#include "core/session_state.h"

SessionState session;
