// The side file's name beside the host scene.
#include <gtest/gtest.h>

#include "host/scene_lines.h"

namespace {

TEST(SideFilePath, FollowsTheSceneFileName) {
  struct Case {
    const char* scene;
    const char* side;
  } cases[] = {
      {"/scenes/walk.lws", "/scenes/walk.qvs"},
      {"a.lws", "a.lws.qvs"},  // shorter than six characters
      {"ab.lws", "ab.qvs"},
      {"walk.LWS", "walk.LWS.qvs"},  // the ending is matched with its case
      {"walk.scene", "walk.scene.qvs"},
      {"", ".qvs"},
  };
  for (const Case& c : cases) EXPECT_EQ(SideFilePath(c.scene), c.side) << c.scene;
}

}  // namespace
