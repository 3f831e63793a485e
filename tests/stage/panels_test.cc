#include <gtest/gtest.h>

#include "stage.h"

namespace stage {
namespace {

class PanelsTest : public ::testing::Test {
 protected:
  PanelsTest() : stage_(Options()) {
    pan_ = static_cast<HostPanelServices*>(Stage::global_function()(HOST_SERVICE_PANELS, 0));
  }
  static StageOptions Options() {
    StageOptions o;
    o.display_width = 1600;
    o.display_height = 900;
    return o;
  }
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
  desc.width = 60;
  HostControl* edit = pan_->addControl(panel, "EditControl", &desc, "Unit Size");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(pan_->addControl(panel, "SliderControl", &desc, "X"), nullptr);

  HostValue v{};
  v.type = HOST_VALUE_FLOAT;
  v.float_value = 2.75;
  edit->set(edit, HOST_CTL_VALUE, &v);
  HostValue as_int{};
  as_int.type = HOST_VALUE_INT;
  edit->get(edit, HOST_CTL_VALUE, &as_int);
  EXPECT_EQ(as_int.int_value, 2);

  // Text comes back NUL-terminated within the caller's buffer, however long it is.
  char text[8] = "xxxxxxx";
  v.type = HOST_VALUE_STRING;
  v.text = const_cast<char*>("a long name");
  edit->set(edit, HOST_CTL_VALUE, &v);
  HostValue get{};
  get.type = HOST_VALUE_STRING;
  get.text = text;
  get.text_size = 4;
  edit->get(edit, HOST_CTL_VALUE, &get);
  EXPECT_STREQ(text, "a l");

  // A pointer was never stored under the value tag: the answer says so.
  HostValue pointer{};
  pointer.type = HOST_VALUE_POINTER;
  edit->get(edit, HOST_CTL_VALUE, &pointer);
  EXPECT_EQ(pointer.type, HOST_VALUE_NULL);

  // Active width = width less the label; read only.
  HostValue w = Int(0);
  edit->get(edit, HOST_CTL_ACTIVE_W, &w);
  EXPECT_EQ(w.int_value, 60);
  HostValue wide = Int(500);
  edit->set(edit, HOST_CTL_W, &wide);
  edit->get(edit, HOST_CTL_ACTIVE_W, &w);
  EXPECT_EQ(w.int_value, 500 - (9 + 1) * Panels::kCharWidth);
  edit->set(edit, HOST_CTL_ACTIVE_W, &wide);
  EXPECT_EQ(stage_.problems().size(), 1u);

  HostValue flags = Int(HOST_CTL_FLAG_INVISIBLE);
  edit->set(edit, HOST_CTL_FLAGS, &flags);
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
  EXPECT_EQ(df->textWidth(panel, "Frame"), 5 * Panels::kCharWidth);
  HostControl* button = pan_->addControl(panel, "ButtonControl", nullptr, "Play");
  button->draw(button, HOST_DRAW_REFRESH);

  std::vector<std::string> calls;
  for (const DrawCall& c : stage_.panels().draw_calls()) calls.push_back(c.Format());
  EXPECT_EQ(calls, (std::vector<std::string>{"dispMetrics 0", "box 1 4098 4 28 100 20",
                                             "text 1 0 10 12 \"Frame\"", "textWidth 1 \"Frame\"",
                                             "control 1 1 3 \"Play\""}));
}

TEST_F(PanelsTest, HandleAnswersMinusOneOnceClosedAndForEver) {
  HostPanelID panel = pan_->create("Main", pan_);
  EXPECT_EQ(pan_->handle(panel, 0), -1) << "a panel that was never opened";
  ASSERT_EQ(pan_->open(panel, 0x1c), 1);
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
  pan_->destroy(second);
  EXPECT_EQ(pan_->handle(second, 0), -1);
  HostValue v = Int(0);
  c->get(c, HOST_CTL_VALUE, &v);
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
  EXPECT_EQ(pan->handle(panel, 0), -1);
}

}  // namespace
}  // namespace stage
