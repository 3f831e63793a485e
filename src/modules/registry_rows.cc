// The module system's functions, published to modules by name.
#include "modules/binding.h"
#include "modules/dispatch.h"
#include "modules/file_requester.h"
#include "modules/instance_data.h"
#include "modules/mode_selector.h"
#include "modules/publishing.h"
#include "core/registry.h"

// The rows sit in a function-local static array, so the returned span stays valid after the call.
// Each row is built by QV_FUNCTION_ROW from one function name.
std::span<const RegistryRow> ModuleRegistryRows() {
  // The rows come in three groups: file requesting and function publishing, then mode, handler and
  // effect dispatch together with SetActiveMode, then instance data.
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(QVParseFileList),
      QV_FUNCTION_ROW(QVFileRequester),
      QV_FUNCTION_ROW(GetFunction),
      QV_FUNCTION_ROW(BeginFunction),
      QV_FUNCTION_ROW(ArgType),
      QV_FUNCTION_ROW(FunctionDescription),
      QV_FUNCTION_ROW(PublishFunction),

      QV_FUNCTION_ROW(SetActiveMode),
      QV_FUNCTION_ROW(ProcessModes),
      QV_FUNCTION_ROW(NotifyModesEx),
      QV_FUNCTION_ROW(NotifyModes),
      QV_FUNCTION_ROW(NotifyMode),
      QV_FUNCTION_ROW(NotifyExtension),
      QV_FUNCTION_ROW(NotifyHandler),
      QV_FUNCTION_ROW(NotifyEffect),
      QV_FUNCTION_ROW(NotifyObject),
      QV_FUNCTION_ROW(NotifyDependents),
      QV_FUNCTION_ROW(NotifyLinks),
      QV_FUNCTION_ROW(NotifyAllModules),
      QV_FUNCTION_ROW(CallMode),
      QV_FUNCTION_ROW(CallHandler),
      QV_FUNCTION_ROW(ModeAccess),
      QV_FUNCTION_ROW(HandlerAccess),
      QV_FUNCTION_ROW(AccessAll),
      QV_FUNCTION_ROW(AccessAllEx),
      QV_FUNCTION_ROW(SetObjectEffect),
      QV_FUNCTION_ROW(RemoveObjectEffect),
      QV_FUNCTION_ROW(SetObjectHandler),
      QV_FUNCTION_ROW(RemoveObjectHandler),
      QV_FUNCTION_ROW(CheckObjectModule),

      QV_FUNCTION_ROW(CreateInstanceData),
      QV_FUNCTION_ROW(GetInstanceData),
      QV_FUNCTION_ROW(FreeAllInstanceData),
      QV_FUNCTION_ROW(FreeInstanceData),
  };
  // The array converts to the span implicitly and carries its element count with it.
  return rows;
}
