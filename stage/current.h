// The host's global function and the panel, message and drawing functions have no context
// argument, so their C entry points reach the stand-in through this one pointer: the most
// recently constructed Stage that is still alive (set by Stage's constructor, restored by its
// destructor). It is the stand-in's only global state.
#pragma once

namespace stage {

class Stage;
Stage* CurrentStage();

}  // namespace stage
