// The shared object needs one source of its own; everything else comes whole from tovarin_core.
