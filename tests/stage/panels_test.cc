/*
 * Tests the emulated panel services that plug-ins use to build their interface: panels and
 * controls made through the HostPanelServices table, their tag values, drawing, input and closing.
 * The fixture builds a Stage with a 1600 by 900 display and fetches the panel table once, as a
 * plug-in would; a few tests build their own Stage with other options. Values go in and out
 * through HostValue records that name their type. The test side reaches the same panels and
 * controls through stage.panels() to press, type, choose, drag, resize or compose them. Callbacks
 * are captureless lambdas converted to plain function pointers, so they report through the
 * file-level heard pointer.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "stage.h"

namespace stage {
namespace {

class PanelsTest : public ::testing::Test {
 protected:
  // stage_ is built in the initialiser list, so the global function has a Stage to answer for by
  // the time the body asks it.
  PanelsTest() : stage_(Options()) {
    pan_ = static_cast<HostPanelServices*>(Stage::global_function()(HOST_SERVICE_PANELS, 0));
  }
  static StageOptions Options() {
    StageOptions o;
    o.display_width = 1600;
    o.display_height = 900;
    return o;
  }
  // Zero-fills the record so no stale field is read, then marks it as an int.
  static HostValue Int(int32_t v) {
    HostValue value{};
    value.type = HOST_VALUE_INT;
    value.int_value = v;
    return value;
  }

  Stage stage_;
  HostPanelServices* pan_;
};

TEST_F(PanelsTest, ControlsKeepTheirValuesByTagAndConvertOnGet) {
  HostPanelID panel = pan_->create("Main", pan_);
  HostControlDesc desc{};
  desc.width = 6;  // characters
  HostControl* edit = pan_->addControl(panel, "EditControl", &desc, "Unit Size");
  ASSERT_NE(edit, nullptr);
  // Not every control kind is offered: asking for a slider gives null and adds no control.
  EXPECT_EQ(pan_->addControl(panel, "SliderControl", &desc, "X"), nullptr);

  HostValue v{};
  v.type = HOST_VALUE_FLOAT;
  v.float_value = 2.75;
  edit->set(edit, HOST_CTL_VALUE, &v);
  HostValue as_int{};
  as_int.type = HOST_VALUE_INT;
  edit->get(edit, HOST_CTL_VALUE, &as_int);
  // A float stored under the value tag is converted when read as an int: 2.75 reads back as 2.
  EXPECT_EQ(as_int.int_value, 2);

  // Text comes back NUL-terminated within the caller's buffer, however long it is.
  char text[8] = "xxxxxxx";
  v.type = HOST_VALUE_STRING;
  v.text = const_cast<char*>("a long name");
  edit->set(edit, HOST_CTL_VALUE, &v);
  HostValue get{};
  get.type = HOST_VALUE_STRING;
  get.text = text;
  // text_size counts the terminator, so 4 bytes take "a l" followed by the NUL.
  get.text_size = 4;
  edit->get(edit, HOST_CTL_VALUE, &get);
  EXPECT_STREQ(text, "a l");

  // A pointer was never stored under the value tag: the answer says so.
  HostValue pointer{};
  pointer.type = HOST_VALUE_POINTER;
  edit->get(edit, HOST_CTL_VALUE, &pointer);
  // Rather than converting, the get overwrites the requested type with HOST_VALUE_NULL.
  EXPECT_EQ(pointer.type, HOST_VALUE_NULL);

  // Active width = width less the label; read only.
  HostValue w = Int(0);
  edit->get(edit, HOST_CTL_ACTIVE_W, &w);
  // Set in characters, the six characters give 6 * kCharWidth + 8 of active width.
  EXPECT_EQ(w.int_value, 6 * Panels::kCharWidth + 8);
  HostValue wide = Int(500);
  edit->set(edit, HOST_CTL_W, &wide);
  edit->get(edit, HOST_CTL_ACTIVE_W, &w);
  // Once the full width is set to 500 pixels, the 9 characters of "Unit Size" and one character of
  // gap come off: 500 - 10 * kCharWidth.
  EXPECT_EQ(w.int_value, 500 - (9 + 1) * Panels::kCharWidth);
  edit->set(edit, HOST_CTL_ACTIVE_W, &wide);
  // Setting the read-only active width is refused and counted as one problem.
  EXPECT_EQ(stage_.problems().size(), 1u);

  HostValue flags = Int(HOST_CTL_FLAG_INVISIBLE);
  edit->set(edit, HOST_CTL_FLAGS, &flags);
  // "#1" names the panel's first control by order of addition, whatever its label; the refused
  // slider added none.
  EXPECT_TRUE(stage_.panels().FindControl(*stage_.panels().Find(panel), "#1")->invisible());
}

TEST_F(PanelsTest, PanelTagsAndDrawingCallsAreRecorded) {
  HostPanelID panel = pan_->create("Main", pan_);
  HostValue x = Int(12);
  pan_->set(panel, HOST_PAN_X, &x);
  HostValue got = Int(0);
  pan_->get(panel, HOST_PAN_X, &got);
  EXPECT_EQ(got.int_value, 12);

  HostDrawFuncs* df = pan_->drawFuncs;
  const HostDisplayMetrics* dm = df->dispMetrics();
  EXPECT_EQ(dm->width, 1600);
  EXPECT_EQ(dm->height, 900);
  df->drawBox(panel, HOST_COLOR_BG, 4, 28, 100, 20);
  df->writeText(panel, "Frame", 0, 10, 12);
  // Text width is one kCharWidth per character: 5 of them for "Frame".
  EXPECT_EQ(df->textWidth(panel, "Frame"), 5 * Panels::kCharWidth);
  HostControl* button = pan_->addControl(panel, "ButtonControl", nullptr, "Play");
  button->draw(button, HOST_DRAW_REFRESH);

  std::vector<std::string> calls;
  for (const DrawCall& c : stage_.panels().draw_calls()) calls.push_back(c.Format());
  // Each service call is logged in order with its arguments, dispMetrics included, and the
  // button's draw is logged as a control call carrying its label.
  EXPECT_EQ(calls, (std::vector<std::string>{"dispMetrics 0", "box 1 4098 4 28 100 20",
                                             "text 1 0 10 12 \"Frame\"", "textWidth 1 \"Frame\"",
                                             "control 1 1 3 \"Play\""}));
}

TEST_F(PanelsTest, HandleAnswersMinusOneOnceClosedAndForEver) {
  HostPanelID panel = pan_->create("Main", pan_);
  EXPECT_EQ(pan_->handle(panel, 0), -1) << "a panel that was never opened";
  ASSERT_EQ(pan_->open(panel, 0x1c), 1);
  // Each handle call takes script lines: a pass answers 0, close answers -1, and every call after
  // that answers -1.
  ASSERT_TRUE(stage_.QueueScript("pass\npass\nclose\npass\n", nullptr));
  EXPECT_EQ(pan_->handle(panel, 0), 0);
  EXPECT_EQ(pan_->handle(panel, 0), 0);
  EXPECT_EQ(pan_->handle(panel, 0), -1);
  EXPECT_EQ(pan_->handle(panel, 0), -1);
  EXPECT_EQ(pan_->handle(panel, 0), -1);
  EXPECT_EQ(stage_.passes(), 3);

  // The same after the plug-in destroys it; a destroyed panel's controls stay harmless.
  HostPanelID second = pan_->create("Second", pan_);
  HostControl* c = pan_->addControl(second, "BoolButtonControl", nullptr, "Loop");
  pan_->open(second, 0x1c);
  // Destroying an open panel closes it too, so handle answers -1 just as after a scripted close.
  pan_->destroy(second);
  EXPECT_EQ(pan_->handle(second, 0), -1);
  HostValue v = Int(0);
  c->get(c, HOST_CTL_VALUE, &v);
  // A control of a destroyed panel still answers get, with a null value, instead of failing.
  EXPECT_EQ(v.type, HOST_VALUE_NULL);
  EXPECT_EQ(pan_->addControl(second, "ButtonControl", nullptr, "Late"), nullptr);
}

TEST_F(PanelsTest, PassesLimitClosesThePanelAtTheNthHandleCall) {
  StageOptions options;
  options.passes_limit = 3;
  options.keep_open_after_script = true;
  Stage stage(options);
  auto* pan = static_cast<HostPanelServices*>(Stage::global_function()(HOST_SERVICE_PANELS, 0));
  HostPanelID panel = pan->create("Main", pan);
  pan->open(panel, 0x1c);
  EXPECT_EQ(pan->handle(panel, 0), 0);
  EXPECT_EQ(pan->handle(panel, 0), 0);
  // With no script and keep_open_after_script set, only passes_limit closes the panel, at the
  // third handle call.
  EXPECT_EQ(pan->handle(panel, 0), -1);
}

TEST_F(PanelsTest, HotAreaLeavesTheLabelOutAndFollowsTheKind) {
  HostPanelID panel = pan_->create("Main", pan_);
  HostControlDesc text{1, 6, 0, nullptr};
  HostControlDesc area{19, 45, 0, nullptr};
  const char* items[] = {"Key", "Frame", "Range", nullptr};
  HostControlDesc choice{9, 0, 0, items};
  HostControl* edit = pan_->addControl(panel, "EditControl", &text, "Out");
  HostControl* button = pan_->addControl(panel, "ButtonControl", &area, "Create");
  HostControl* edit_choice = pan_->addControl(panel, "ChoiceControl", &choice, "Edit");
  HostValue x = Int(100), y = Int(40);
  for (HostControl* c : {edit, button, edit_choice}) {
    c->set(c, HOST_CTL_X, &x);
    c->set(c, HOST_CTL_Y, &y);
  }
  auto get = [](HostControl* c, uint32_t tag) {
    HostValue v = Int(-1);
    c->get(c, tag, &v);
    return v.int_value;
  };
  const int32_t label = 4 * Panels::kCharWidth;  // "Out" and a gap
  // The label's width is left out of the hot area, so the edit's hot area starts 4 characters to
  // the right of its x.
  EXPECT_EQ(get(edit, HOST_CTL_HOT_X), 100 + label);
  EXPECT_EQ(get(edit, HOST_CTL_HOT_W), 6 * Panels::kCharWidth + 8)
      << "a text width counts characters";
  EXPECT_EQ(get(edit, HOST_CTL_HOT_Y), 40);
  EXPECT_EQ(get(button, HOST_CTL_HOT_X), 100) << "a button's label is on its face";
  EXPECT_EQ(get(button, HOST_CTL_HOT_W), 45);
  // A choice is as wide as its items: 3 + 5 + 5 characters for "Key", "Frame" and "Range", plus 16
  // pixels for each of the three. Its value starts at 0, the first item.
  EXPECT_EQ(get(edit_choice, HOST_CTL_HOT_W), (3 + 5 + 5) * Panels::kCharWidth + 3 * 16);
  EXPECT_EQ(get(edit_choice, HOST_CTL_VALUE), 0);

  // Ghosting takes input away; erasing hides; render brings both back.
  std::string error;
  // FindControl also takes a control's label, here the button's "Create".
  Control& b = *stage_.panels().FindControl(*stage_.panels().Find(panel), "Create");
  button->draw(button, HOST_DRAW_GHOST);
  EXPECT_EQ(get(button, HOST_CTL_GHOSTED), 1);
  // Press fails and gives the reason in error.
  EXPECT_FALSE(stage_.panels().Press(b, &error));
  EXPECT_NE(error.find("ghosted"), std::string::npos);
  button->draw(button, HOST_DRAW_ERASE);
  EXPECT_FALSE(stage_.panels().Press(b, &error));
  EXPECT_NE(error.find("not shown"), std::string::npos);
  button->draw(button, HOST_DRAW_NORMAL);
  EXPECT_EQ(get(button, HOST_CTL_GHOSTED), 0);
  // After HOST_DRAW_NORMAL the button is shown and no longer ghosted, so pressing succeeds.
  EXPECT_TRUE(stage_.panels().Press(b, &error)) << error;
}

// What the callbacks heard: event strings in order, the last drag vector and any text.
struct Heard {
  std::vector<std::string> events;
  int32_t drag[3] = {};
  std::string text;
};
// The callbacks cannot capture, so they write through this pointer; each test that sets it clears
// it at its end.
Heard* heard = nullptr;

TEST_F(PanelsTest, UserInputReachesTheCallbacksWithTheValuesTheControlsHold) {
  Heard h;
  heard = &h;
  HostPanelID panel = pan_->create("Main", pan_);
  HostControl* edit = pan_->addControl(panel, "EditControl", nullptr, "Current");
  HostControl* drag = pan_->addControl(panel, "DragButtonControl", nullptr, "");
  const char* names[] = {"Camera", "Null", nullptr};
  HostControlDesc popup{9, 200, 0, names};
  HostControl* item = pan_->addControl(panel, "PopupControl", &popup, "Item");
  HostValue event{};
  event.type = HOST_VALUE_CALLBACK;
  // Reads the value twice: first as a string into a 16-byte buffer, then with an untyped record to
  // learn the stored type. For a drag button that type is a three-int vector.
  event.callback = reinterpret_cast<HostCallback>(+[](HostControl* c, void*) {
    HostValue v{};
    char text[16] = "";
    v.text = text;
    v.text_size = sizeof text;
    v.type = HOST_VALUE_STRING;
    c->get(c, HOST_CTL_VALUE, &v);
    heard->events.push_back(text);
    HostValue d{};
    c->get(c, HOST_CTL_VALUE, &d);
    if (d.type == HOST_VALUE_IVEC) std::copy_n(d.ivec, 3, heard->drag);
  });
  for (HostControl* c : {edit, drag, item}) {
    c->set(c, HOST_CTL_EVENT, &event);
    c->draw(c, HOST_DRAW_NORMAL);
  }
  Panels& panels = stage_.panels();
  Panel& p = *panels.Find(panel);
  std::string error;
  // Typing sets the edit's value and fires its event, which reads the value back as "24.5".
  EXPECT_TRUE(panels.Type(*panels.FindControl(p, "Current"), "24.5", &error));
  // Choosing by item text stores the item's index, so "Null" arrives as "1". "Light" is not an
  // item, so it fails and fires nothing.
  EXPECT_TRUE(panels.Choose(*panels.FindControl(p, "Item"), "Null", &error));
  EXPECT_FALSE(panels.Choose(*panels.FindControl(p, "Item"), "Light", &error));
  // The drag button has an empty label, so it is found as "#2". Its string read leaves the buffer
  // empty, and the vector is caught instead.
  EXPECT_TRUE(panels.Drag(*panels.FindControl(p, "#2"), 7, -3, 5, &error));
  EXPECT_EQ(h.events, (std::vector<std::string>{"24.5", "1", ""}));
  EXPECT_EQ(std::vector<int32_t>(h.drag, h.drag + 3), (std::vector<int32_t>{7, -3, 5}));

  // The panel's own mouse and key callbacks, and a resize that redraws.
  HostValue cb{};
  cb.type = HOST_VALUE_CALLBACK;
  cb.callback =
      reinterpret_cast<HostCallback>(+[](HostPanelID, void*, int32_t code, int32_t x, int32_t y) {
        heard->events.push_back("mouse " + std::to_string(code) + " " + std::to_string(x) + " " +
                                std::to_string(y));
      });
  // Panel callbacks have their own signatures and are cast to HostCallback for storage. The mouse
  // callback gets the code as passed, together with x and y.
  pan_->set(panel, HOST_PAN_MOUSEBUTTON, &cb);
  cb.callback = reinterpret_cast<HostCallback>(+[](HostPanelID, void*, int32_t key) {
    heard->events.push_back("key " + std::to_string(key));
  });
  pan_->set(panel, HOST_PAN_KEYUPS, &cb);
  cb.callback = reinterpret_cast<HostCallback>(
      +[](HostPanelID, void*, int32_t) { heard->events.push_back("draw"); });
  pan_->set(panel, HOST_PAN_DRAW, &cb);
  h.events.clear();
  panels.PanelMouse(p, HOST_MOUSE_LEFT | HOST_MOUSE_DOWN, 30, 40);
  panels.PanelKey(p, 'h', true);
  panels.PanelKey(p, 'h', false);  // no key-down callback set
  panels.Resize(p, 800, 600);
  // The key call given true reached the key-ups callback as 104, the code of 'h', and the resize
  // called the draw callback.
  EXPECT_EQ(h.events, (std::vector<std::string>{"mouse 160 30 40", "key 104", "draw"}));
  HostValue w = Int(0);
  pan_->get(panel, HOST_PAN_W, &w);
  EXPECT_EQ(w.int_value, 800);
  // Resize sets both the panel's width tag and the width of its canvas.
  EXPECT_EQ(p.canvas.width(), 800);

  // The qualifiers held with the last key or button are the panel's, read only.
  HostValue q = Int(0);
  // Qualifiers passed with a key become the panel's.
  panels.PanelKey(p, 'z', false, 2 | 1);
  pan_->get(panel, HOST_PAN_QUALIFIERS, &q);
  EXPECT_EQ(q.int_value, 3);
  // The 4 or'd into the mouse code is what the panel then reports as its qualifiers.
  panels.PanelMouse(p, HOST_MOUSE_RIGHT | HOST_MOUSE_DOWN | 4, 1, 1);
  pan_->get(panel, HOST_PAN_QUALIFIERS, &q);
  EXPECT_EQ(q.int_value, 4);
  HostValue forged = Int(7);
  // Setting the qualifiers tag has no effect, so the value from the last input stands.
  pan_->set(panel, HOST_PAN_QUALIFIERS, &forged);
  pan_->get(panel, HOST_PAN_QUALIFIERS, &q);
  EXPECT_EQ(q.int_value, 4);
  heard = nullptr;
}

TEST_F(PanelsTest, OpenGlControlDrawsWithItsOwnContextOfItsSize) {
  Heard h;
  heard = &h;
  HostPanelID panel = pan_->create("Main", pan_);
  // The 64 by 32 size in the descriptor becomes the GL viewport that the draw callback sees.
  HostControlDesc desc{19, 64, 32, nullptr};
  HostControl* gl = pan_->addControl(panel, "OpenGLControl", &desc, "");
  HostValue draw{};
  draw.type = HOST_VALUE_CALLBACK;
  draw.callback = reinterpret_cast<HostCallback>(+[](HostControl*, void*) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    heard->events.push_back(std::to_string(viewport[2]) + "x" + std::to_string(viewport[3]));
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    // Clearing the whole control to red lets the composite show its exact extent.
    glClear(GL_COLOR_BUFFER_BIT);
  });
  gl->set(gl, HOST_CTL_GL_DRAW, &draw);
  HostValue x = Int(10), y = Int(20);
  gl->set(gl, HOST_CTL_X, &x);
  gl->set(gl, HOST_CTL_Y, &y);
  gl->draw(gl, HOST_DRAW_NORMAL);
  ASSERT_EQ(h.events, std::vector<std::string>{"64x32"});

  std::vector<uint8_t> rgb;
  int32_t w = 0, hh = 0;
  std::string error;
  ASSERT_TRUE(stage_.panels().Compose(*stage_.panels().Find(panel), &rgb, &w, &hh, &error));
  auto pixel = [&](int32_t px, int32_t py) {
    // Compose gives packed RGB rows of w pixels, three bytes each, read here as 0xRRGGBB.
    const uint8_t* p = rgb.data() + (static_cast<size_t>(py) * w + px) * 3;
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(pixel(10, 20), 0xff0000);
  // The control spans x 10 to 73 and y 20 to 51, 64 and 32 pixels from its corner at 10,20. So
  // (74,52), just past its far corner, shows the panel background.
  EXPECT_EQ(pixel(73, 51), 0xff0000);
  EXPECT_EQ(pixel(74, 52), static_cast<int>(HostColorRgb(HOST_COLOR_BG)));
  heard = nullptr;
}

TEST(PanelsRefusal, ARefusedControlIsNull) {
  StageOptions options;
  // "ButtonControl:2" refuses only the second button asked for, while a bare kind refuses that
  // kind, here at its first request.
  options.refused_controls = {"ButtonControl:2", "PopupControl"};
  Stage stage(options);
  auto* pan = static_cast<HostPanelServices*>(Stage::global_function()(HOST_SERVICE_PANELS, 0));
  HostPanelID panel = pan->create("Main", pan);
  EXPECT_NE(pan->addControl(panel, "ButtonControl", nullptr, "Create"), nullptr);
  EXPECT_EQ(pan->addControl(panel, "ButtonControl", nullptr, "Copy"), nullptr);
  EXPECT_NE(pan->addControl(panel, "ButtonControl", nullptr, "Cut"), nullptr);
  EXPECT_EQ(pan->addControl(panel, "PopupControl", nullptr, "Item"), nullptr);
}

}  // namespace
}  // namespace stage
