/* Every interface header, included from C. */
#include "hostapi/module.h"
#include "hostapi/services.h"
#include "hostapi/panel.h"
#include "hostapi/window.h"
#include "tovarin/types.h"
#include "tovarin/view.h"
#include "tovarin/list.h"
#include "tovarin/module.h"
#include "tovarin/workspace.h"
#include "tovarin/motion.h"
#include "tovarin/object.h"
#include "tovarin/events.h"
#include "tovarin/functions.h"
#include "tovarin/dispatch.h"
#include "tovarin/instance.h"
#include "tovarin/qvtools.h"
#include "tovarin/sdk.h"

/* Something to compile, so the object is not empty. */
int tovarin_headers_compile_as_c(void) { return (int)sizeof(QVWorkspace) > 0; }
