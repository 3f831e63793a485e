// Object files made to hurt the reader: nodes nested deeper than any stack of ordinary size,
// headers that claim more bytes than the file holds, points that are no positions, files that
// are not files. None may take the workspace down or cost memory out of proportion to its
// size; each fails with an account of what is wrong, or loads.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "qvtools/load_report.h"
#include "tovarin/qvtools.h"

namespace {

// Three points of one triangle as a glTF buffer: (0,0,0) (1,0,0) (0,1,0), and with a NaN or an
// infinite coordinate.
constexpr const char* kTriangle = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";
constexpr const char* kNaNTriangle = "AADAfwAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";
constexpr const char* kInfiniteTriangle = "AAAAAAAAAAAAAAAAAACAfwAAAAAAAAAAAAAAAAAAgD8AAAAA";

// A glTF scene whose one triangle hangs at the end of a chain of `depth` nested nodes.
std::string GltfChain(int depth, const char* buffer) {
  std::string text = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)";
  for (int i = 0; i + 1 < depth; ++i) text += R"({"children":[)" + std::to_string(i + 1) + "]},";
  text += R"({"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)";
  text += R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)";
  text += R"("min":[0,0,0],"max":[1,1,0]}],"bufferViews":[{"buffer":0,"byteLength":36}],)";
  text += R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)";
  text += std::string(buffer) + R"("}]})";
  return text;
}

// The same as a Collada document.
std::string ColladaChain(int depth) {
  std::string text =
      R"(<?xml version="1.0"?><COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" )"
      R"(version="1.4.1"><asset><up_axis>Y_UP</up_axis></asset><library_geometries>)"
      R"(<geometry id="g"><mesh><source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0)"
      R"(</float_array><technique_common><accessor source="#pa" count="3" stride="3">)"
      R"(<param name="X" type="float"/><param name="Y" type="float"/>)"
      R"(<param name="Z" type="float"/></accessor></technique_common></source>)"
      R"(<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>)"
      R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p>)"
      R"(</triangles></mesh></geometry></library_geometries><library_visual_scenes>)"
      R"(<visual_scene id="s">)";
  for (int i = 0; i < depth; ++i) text += "<node>";
  text += R"(<instance_geometry url="#g"/>)";
  for (int i = 0; i < depth; ++i) text += "</node>";
  text += R"(</visual_scene></library_visual_scenes>)"
          R"(<scene><instance_visual_scene url="#s"/></scene></COLLADA>)";
  return text;
}

// A binary glTF header (version 2, total length) and one chunk header, then `tail` bytes.
std::string Glb(uint32_t total, uint32_t chunk, const std::string& tail) {
  auto word = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  return "glTF" + word(2) + word(total) + word(chunk) + "JSON" + tail;
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvtools_hostile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    QV_FreeObject(&object);
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Loads the file; the reason when it failed, empty when it loaded.
  std::string Load(const std::string& path) {
    QV_FreeObject(&object);
    char reason[512] = "unchanged";
    int32_t loaded = QV_ObjectLoadWithReason(&object, path.c_str(), reason, sizeof reason);
    EXPECT_EQ(loaded != 0, object != nullptr);
    if (loaded) {
      EXPECT_STREQ(reason, "");
    }
    return loaded ? std::string() : std::string(reason);
  }

  std::string folder;
  QVObject* object = nullptr;
};

// Chains deeper than the default stack holds load whole: the reader runs where it has room.
TEST_F(HostileFiles, DeeplyNestedNodesLoad) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {{"chain.gltf", GltfChain(20000, kTriangle)}, {"chain.dae", ColladaChain(10000)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(Write(c.name, c.text)), "");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->geometry->point_count, 3);
    EXPECT_EQ(object->geometry->polygon_count, 1);
  }
}

TEST_F(HostileFiles, SizesClaimedBeyondTheFileAreRefusedBeforeReading) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"huge_chunk.glb", Glb(22, 0x80000000u, "{}"),
       "its binary glTF chunk claims 2147483648 bytes where the file holds 2"},
      {"huge_total.glb", Glb(0x7fffffffu, 2, "{}"),
       "its binary glTF header claims 2147483647 bytes where the file holds 22"},
      {"cut_chunk.glb", Glb(16, 2, "{}").substr(0, 16), "a binary glTF chunk header is cut short"},
      {"cut_header.glb", "glTF\x02", "its binary glTF header is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(Write(c.name, c.bytes)), c.fault);
  }
}

TEST_F(HostileFiles, PointsThatAreNotFinitePositionsAreRefused) {
  const std::string fault = "it has a point whose coordinates are not finite numbers";
  EXPECT_EQ(Load(Write("nan.gltf", GltfChain(1, kNaNTriangle))), fault);
  EXPECT_EQ(Load(Write("infinite.gltf", GltfChain(1, kInfiniteTriangle))), fault);
  EXPECT_EQ(Load(Write("nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")), fault);
  EXPECT_EQ(Load(Write("sound.gltf", GltfChain(1, kTriangle))), "");
}

TEST_F(HostileFiles, OnlyRegularFilesAreOpened) {
  const std::string fifo = folder + "/pipe.obj";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Load(fifo), "it is not a regular file");  // and does not wait for a writer
  EXPECT_EQ(Load(folder), "it is not a regular file");
  EXPECT_EQ(Load(folder + "/missing.obj"), "it cannot be opened: No such file or directory");
}

// Every allocation of a load fails in turn: the load fails whole, gives nothing out and says
// so, until it succeeds.
TEST(QVToolsOutOfMemory, ALoadEitherSucceedsOrGivesNothing) {
  const std::string cube = std::string(TOVARIN_TEST_DATA) + "/cube.obj";
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    QVObject* object = nullptr;
    char reason[128] = "";
    QVToolsFailAllocationAt(n);
    int32_t loaded = QV_ObjectLoadWithReason(&object, cube.c_str(), reason, sizeof reason);
    QVToolsFailAllocationAt(0);
    if (loaded) {
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(object->geometry->point_count, 8);
      QV_FreeObject(&object);
      break;
    }
    EXPECT_EQ(object, nullptr);
    EXPECT_STREQ(reason, "there is not enough memory to read it");
  }
  QVObject* object = nullptr;
  QVToolsFailAllocationAt(1);
  EXPECT_EQ(QV_ObjectAdd(&object, QV_TYPE_CAMERA), 0);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(QV_ObjectAdd(&object, QV_TYPE_CAMERA), 1);
  QVToolsFailAllocationAt(1);
  EXPECT_EQ(QV_ObjectRename(object, "Camera"), 0);
  QVToolsFailAllocationAt(0);
  QV_FreeObject(&object);
}

}  // namespace
