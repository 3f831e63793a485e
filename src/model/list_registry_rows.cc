// The lists' functions and the global named lists, published to modules by name.
#include "host/handler_nodes.h"
#include "model/dependents.h"
#include "model/item_list.h"
#include "model/named_lists.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "core/registry.h"

// Returns a view over one static table, so the span stays valid for the whole run and every call
// sees the same rows. The first thirteen rows publish the addresses of the global lists and name
// tables; the twenty-two after them publish the list, dependent, link and effect-link functions.
std::span<const RegistryRow> ListRegistryRows() {
  // A function-local static is initialised once, on the first call. Its length comes from the
  // initialisers, so adding or removing a row needs no separate count.
  static const RegistryRow rows[] = {
      QV_ADDRESS_ROW(sEnd_Effector_List),
      QV_ADDRESS_ROW(sGoal_List),
      QV_ADDRESS_ROW(sCopy_Items),
      QV_ADDRESS_ROW(sDelete_Items),
      QV_ADDRESS_ROW(sSave_Items),
      QV_ADDRESS_ROW(sSelected_Items),
      QV_ADDRESS_ROW(sSelected_Keys),
      QV_ADDRESS_ROW(sSelected_Objects),
      QV_ADDRESS_ROW(sObject_Hierarchy),
      QV_ADDRESS_ROW(cObject_Hierarchy_Names),
      QV_ADDRESS_ROW(sObject_List),
      QV_ADDRESS_ROW(cObject_List_Names),
      QV_ADDRESS_ROW(sObject_Nodes),

      QV_FUNCTION_ROW(CreateList),
      QV_FUNCTION_ROW(RegenerateList),
      QV_FUNCTION_ROW(SetActiveList),
      QV_FUNCTION_ROW(CreateSelectionLists),
      QV_FUNCTION_ROW(ChangeObject),
      QV_FUNCTION_ROW(RemoveItem),
      QV_FUNCTION_ROW(NewItem),
      QV_FUNCTION_ROW(NewDependent),
      QV_FUNCTION_ROW(DependentExists),
      QV_FUNCTION_ROW(AddDependent),
      QV_FUNCTION_ROW(RemoveDependent),
      QV_FUNCTION_ROW(NewLink),
      QV_FUNCTION_ROW(LinkExists),
      QV_FUNCTION_ROW(AddLink),
      QV_FUNCTION_ROW(RemoveLink),
      QV_FUNCTION_ROW(NewEffectLink),
      QV_FUNCTION_ROW(AddEffectLink),
      QV_FUNCTION_ROW(AddEffectSource),
      QV_FUNCTION_ROW(RemoveEffectSource),
      QV_FUNCTION_ROW(ClearList),
      QV_FUNCTION_ROW(AlphabetizeList),
      QV_FUNCTION_ROW(HierarchyOrderList),
  };
  // The array converts to a span of its full length, pointing into static storage rather than a
  // copy.
  return rows;
}
