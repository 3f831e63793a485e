/*
 * Wraps reading and writing host control properties, packing each value into a typed HostValue for
 * the control's get, set or draw callback. Each wrapper does nothing, or returns 0, when the
 * control or the callback it needs is null.
 */
#include "panel/control_values.h"

#include <cstring>

int32_t GetControlInt(HostControl* control, uint32_t tag) {
  if (!control || !control->get) return 0;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  control->get(control, tag, &v);
  // The type is set before get and checked after it, so a control that answers with another type
  // yields 0.
  return v.type == HOST_VALUE_INT ? v.int_value : 0;
}

void SetControlInt(HostControl* control, uint32_t tag, int32_t value) {
  if (!control || !control->set) return;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  v.int_value = value;
  control->set(control, tag, &v);
}

void SetControlText(HostControl* control, const char* text) {
  if (!control || !control->set || !text) return;
  HostValue v{};
  v.type = HOST_VALUE_STRING;
  v.text = const_cast<char*>(text);
  // The size counts the terminator, so "abc" is sent with size 4.
  v.text_size = static_cast<int32_t>(std::strlen(text) + 1);
  control->set(control, HOST_CTL_VALUE, &v);
}

void DrawControl(HostControl* control, int32_t mode) {
  if (control && control->draw) control->draw(control, mode);
}

bool IsControlInvisible(HostControl* control) {
  // A null control reads as flags 0, so it counts as visible.
  return (GetControlInt(control, HOST_CTL_FLAGS) & HOST_CTL_FLAG_INVISIBLE) != 0;
}

void SetControlEvent(HostControl* control, void* user_data, HostControlEventFunc event) {
  if (!control || !control->set) return;
  HostValue data{};
  data.type = HOST_VALUE_POINTER;
  data.pointer = user_data;
  // The user data and the callback are two separate sets. The event function is cast to the host's
  // generic callback type.
  control->set(control, HOST_CTL_USERDATA, &data);
  HostValue callback{};
  callback.type = HOST_VALUE_CALLBACK;
  callback.callback = reinterpret_cast<HostCallback>(event);
  control->set(control, HOST_CTL_EVENT, &callback);
}
