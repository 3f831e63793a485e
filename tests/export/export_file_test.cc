// Exported files as other tools see them: the Khronos validator finds neither errors nor warnings,
// and read back through Assimp every node's world matrix equals the workspace's at every frame.
// Bad input gives a clear message and never a partial or invalid file.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "export_fixture.h"
#include "gltf_validator.h"
#include "qvtools/geometry.h"
#include "tovarin/qvtools.h"

namespace export_test {
namespace {

// Validates one exported file. If the validator could not run, GTEST_SKIP marks the test skipped
// and returns from this helper with the stated reason. Otherwise both the error count and the
// warning count must be zero, and the full report is printed when either is not.
void ExpectValid(const std::string& file) {
  const Validation v = Validate(file);
  if (!v.ran) GTEST_SKIP() << v.why_not;
  EXPECT_EQ(v.errors, 0) << v.report;
  EXPECT_EQ(v.warnings, 0) << v.report;
}

// Files left in a folder: what an export that failed must not leave behind.
size_t FilesIn(const std::string& folder) {
  // The directory iterator does not recurse and only regular files are counted, so subfolders are
  // ignored. A failed export compares this count before and after, so any stray file shows up as a
  // difference.
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    n += entry.is_regular_file();
  return n;
}

// ---- Read back through Assimp --------------------------------------------------------------

// How the file interpolates each node's channels: Assimp keeps the keys but not the sampler's
// interpolation or the cubic spline's tangents, so those come from the file itself.
struct SamplerInfo {
  std::string interpolation;
  std::vector<float> tangents;  // CUBICSPLINE: in and out tangent per key, width each
};

// Opens the file with tinygltf, as binary when the name ends in .glb and as text otherwise. It
// maps each (node name, target path) pair to its sampler's interpolation. If two channels share a
// pair, the later one replaces the earlier.
std::map<std::pair<std::string, std::string>, SamplerInfo> Samplers(const std::string& file) {
  tinygltf::TinyGLTF reader;
  tinygltf::Model model;
  std::string err, warn;
  const bool ok = file.ends_with(".glb") ? reader.LoadBinaryFromFile(&model, &err, &warn, file)
                                         : reader.LoadASCIIFromFile(&model, &err, &warn, file);
  EXPECT_TRUE(ok) << err;
  std::map<std::pair<std::string, std::string>, SamplerInfo> out;
  for (const auto& animation : model.animations) {
    for (const auto& channel : animation.channels) {
      const auto& sampler = animation.samplers[channel.sampler];
      SamplerInfo info;
      info.interpolation = sampler.interpolation;
      if (info.interpolation == "CUBICSPLINE") {
        // A CUBICSPLINE output holds three elements per key: in-tangent, value, out-tangent. So
        // accessor.count / 3 is the key count, and element 3k is key k's in-tangent while element
        // 3k+2 is its out-tangent. The values are skipped and only the tangent pairs are kept.
        const auto& accessor = model.accessors[sampler.output];
        const auto& view = model.bufferViews[accessor.bufferView];
        const float* data = reinterpret_cast<const float*>(model.buffers[view.buffer].data.data() +
                                                           view.byteOffset + accessor.byteOffset);
        // Rotations are quaternions of four floats; translation and scale are three. For example,
        // key 1 of a translation has its in-tangent at floats 9 to 11 and its out-tangent at
        // floats 15 to 17.
        const size_t width = channel.target_path == "rotation" ? 4 : 3;
        for (size_t k = 0; k < accessor.count / 3; ++k) {
          // The tangents are stored in, out per key. Key k's in-tangent starts at 2k*width and its
          // out-tangent at (2k+1)*width, which is the indexing VectorAt uses.
          info.tangents.insert(info.tangents.end(), data + 3 * k * width,
                               data + 3 * k * width + width);
          info.tangents.insert(info.tangents.end(), data + (3 * k + 2) * width,
                               data + (3 * k + 2) * width + width);
        }
      }
      out[{model.nodes[channel.target_node].name, channel.target_path}] = info;
    }
  }
  return out;
}

// A vector channel of Assimp keys at time t (ticks), interpolated as the file says.
template <typename Key>
aiVector3D VectorAt(const Key* keys, unsigned count, double t, const SamplerInfo* info,
                    double ticks_per_second) {
  // Before the first key or after the last, the end value holds. Past these checks, t lies
  // strictly inside the key range, so the search below stops at some b from 1 to count-1 with
  // keys[b-1].mTime < t <= keys[b].mTime.
  if (count == 1 || t <= keys[0].mTime) return keys[0].mValue;
  if (t >= keys[count - 1].mTime) return keys[count - 1].mValue;
  unsigned b = 1;
  while (keys[b].mTime < t) ++b;
  const unsigned a = b - 1;
  // s is the fraction of the way through segment a to b. span is the segment's length in seconds,
  // because glTF tangents are per second and must be scaled by the interval's duration.
  const double s = (t - keys[a].mTime) / (keys[b].mTime - keys[a].mTime);
  const double span =
      (keys[b].mTime - keys[a].mTime) / ticks_per_second;  // tangents are per second
  const aiVector3D& va = keys[a].mValue;
  const aiVector3D& vb = keys[b].mValue;
  // A missing SamplerInfo falls through to linear interpolation at the end.
  if (info && info->interpolation == "STEP") return va;
  if (info && info->interpolation == "CUBICSPLINE") {
    // These indices assume a width of 3, which matches the vector channels this function is used
    // for.
    const float* out_a = &info->tangents[(2 * a + 1) * 3];
    const float* in_b = &info->tangents[(2 * b) * 3];
    // This is the Hermite basis. At s = 0.5 the weights are 0.5 on va, 0.125·span on out_a, 0.5 on
    // vb and -0.125·span on in_b.
    const double s2 = s * s, s3 = s2 * s;
    aiVector3D v;
    for (int i = 0; i < 3; ++i) {
      v[i] =
          static_cast<float>((2 * s3 - 3 * s2 + 1) * va[i] + (s3 - 2 * s2 + s) * span * out_a[i] +
                             (-2 * s3 + 3 * s2) * vb[i] + (s3 - s2) * span * in_b[i]);
    }
    return v;
  }
  return va + (vb - va) * static_cast<float>(s);
}

// Uses the same clamping and segment search as VectorAt. Anything other than STEP goes through
// Assimp's spherical interpolation, and the result is renormalised to unit length.
aiQuaternion RotationAt(const aiQuatKey* keys, unsigned count, double t, const SamplerInfo* info) {
  if (count == 1 || t <= keys[0].mTime) return keys[0].mValue;
  if (t >= keys[count - 1].mTime) return keys[count - 1].mValue;
  unsigned b = 1;
  while (keys[b].mTime < t) ++b;
  const unsigned a = b - 1;
  if (info && info->interpolation == "STEP") return keys[a].mValue;
  aiQuaternion q;
  aiQuaternion::Interpolate(
      q, keys[a].mValue, keys[b].mValue,
      static_cast<float>((t - keys[a].mTime) / (keys[b].mTime - keys[a].mTime)));
  return q.Normalize();
}

// Every node's world matrix at time t (seconds) as the file animates it, by node name.
void WorldMatrices(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent, double t,
                   const std::map<std::pair<std::string, std::string>, SamplerInfo>& samplers,
                   std::map<std::string, aiMatrix4x4>* out) {
  // The node's stored transform stands unless a channel of the first animation targets this node.
  // In that case it is replaced by the animated pose, and a later channel for the same name
  // overrides an earlier one.
  aiMatrix4x4 local = node->mTransformation;
  const aiAnimation* animation = scene->mNumAnimations ? scene->mAnimations[0] : nullptr;
  for (unsigned c = 0; animation && c < animation->mNumChannels; ++c) {
    const aiNodeAnim* ch = animation->mChannels[c];
    if (ch->mNodeName != node->mName) continue;
    const std::string name = node->mName.C_Str();
    auto info = [&](const char* path) {
      auto it = samplers.find({name, path});
      return it == samplers.end() ? nullptr : &it->second;
    };
    // Assimp key times are in ticks, so seconds times ticks per second gives the lookup time.
    // VectorAt receives the rate as well, to turn segment lengths back into seconds.
    const double ms = t * animation->mTicksPerSecond;
    // Translation x rotation x scale, composed here: Assimp's own constructor from the three
    // scales the rotation's rows, which differs under non-uniform scale.
    aiMatrix4x4 translation, scaling;
    aiMatrix4x4::Translation(VectorAt(ch->mPositionKeys, ch->mNumPositionKeys, ms,
                                      info("translation"), animation->mTicksPerSecond),
                             translation);
    aiMatrix4x4::Scaling(VectorAt(ch->mScalingKeys, ch->mNumScalingKeys, ms, info("scale"),
                                  animation->mTicksPerSecond),
                         scaling);
    const aiMatrix4x4 rotation(
        RotationAt(ch->mRotationKeys, ch->mNumRotationKeys, ms, info("rotation")).GetMatrix());
    local = translation * rotation * scaling;
  }
  // With column vectors, parent * local applies the child's transform first. The recursion is
  // depth-first, and results are keyed by name, so a later node with an equal name overwrites an
  // earlier one.
  const aiMatrix4x4 world = parent * local;
  (*out)[node->mName.C_Str()] = world;
  for (unsigned i = 0; i < node->mNumChildren; ++i) {
    WorldMatrices(scene, node->mChildren[i], world, t, samplers, out);
  }
}

// Reads the file back and compares every object's world matrix with the workspace's at every
// frame from first to last.
void ExpectRoundTrip(const std::string& file, const Document& doc, double first, double last,
                     double fps) {
  Assimp::Importer importer;
  // Flags 0 asks for no post-processing, so the node hierarchy and keys stay as stored in the
  // file.
  const aiScene* scene = importer.ReadFile(file, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  const auto samplers = Samplers(file);
  double worst = 0.0;
  for (double f = first; f <= last; f += 1.0) {
    std::map<std::string, aiMatrix4x4> read;
    // The file's time starts at zero on the first frame. At fps 24 with first = 0, frame 12 is
    // read at 0.5 seconds.
    WorldMatrices(scene, scene->mRootNode, aiMatrix4x4(), (f - first) / fps, samplers, &read);
    // The remembered frame time is cleared before Perform_Frame, the same pairing the channel
    // tests use before evaluating a frame.
    ForgetLastFrameTime();
    Perform_Frame(qv->root, f);
    for (const auto& node : doc.nodes) {
      // Nodes without a workspace object have nothing to compare against. They still contribute to
      // their children's world matrices through WorldMatrices.
      if (!node.object) continue;
      ASSERT_TRUE(read.count(node.name)) << node.name << " is not in the file read back";
      const aiMatrix4x4& m = read[node.name];
      QVMatrix w;
      double p[3];
      GetWorldMatrix(node.object, w);
      GetWorldPos(node.object, p);
      // Assimp's matrices act on column vectors: its row i, column j is our row j, column i.
      for (int i = 0; i < 3; ++i) {
        // The upper 3×3 is compared transposed, and column 3 of Assimp's matrix is compared with
        // the world position. worst is never reset, so it is the largest error seen over all nodes
        // and frames so far.
        for (int j = 0; j < 3; ++j) worst = std::max(worst, double(std::fabs(m[j][i] - w[i][j])));
        worst = std::max(worst, double(std::fabs(m[i][3] - p[i])));
      }
      EXPECT_LE(worst, 1e-4) << node.name << " at frame " << f;

      // After the first node over the bound, the check stops, giving one failure message instead
      // of one for every later node and frame.
      if (worst > 1e-4) return;
    }
  }
}

TEST_F(ExportTest, HierarchyPivotsNonUniformScaleAndInverseKinematicsSurviveTheRoundTrip) {
  // A turning, non-uniformly scaled parent whose pivot offsets its child.
  QVObject* parent = Add("parent");
  Keys(parent, 3, {{0, 0.0}, {24, 1.2}});
  Keys(parent, 4, {{0, 0.3}, {24, -0.2}});
  SetValue(parent, 6, 2.0);
  SetValue(parent, 7, 0.5);
  SetValue(parent, 9, 1.0);
  SetValue(parent, 11, -0.5);
  QVObject* child = Add("child", parent);
  Keys(child, 0, {{0, 1.0}, {12, 2.0}, {24, 0.5}});
  Keys(child, 5, {{0, 0.0}, {24, 0.8}});
  QVObject* grandchild = Add("grandchild", child);
  SetValue(grandchild, 2, 1.5);
  SetValue(grandchild, 8, 3.0);
  // A two-link arm reaching for a goal that moves.
  QVObject* top = Add("top");
  QVObject* link = Add("link", top);
  SetValue(link, 2, 1.0);
  QVObject* effector = Add("effector", link);
  SetValue(effector, 2, 1.0);
  QVObject* goal = Add("goal");
  Keys(goal, 0, {{0, 0.5}, {24, -0.5}});
  Keys(goal, 1, {{0, 1.0}, {24, 0.8}});
  // The goal and the IK flag are set before the end-effector list is rebuilt, so the rebuild sees
  // this effector.
  effector->motion.goal = goal;
  effector->motion.ik_enabled = 1;
  RebuildEndEffectorList();

  // The same scene is exported as binary and as text. Build fills doc, whose node names and
  // objects ExpectRoundTrip walks, and options.fps turns frames into the file's seconds.
  for (const char* name : {"scene.glb", "scene.gltf"}) {
    ExportOptions options;
    options.first = 0;
    options.last = 24;
    ExportSummary summary;
    std::string error[2];
    ASSERT_TRUE(gltf_export::ExportToFile(File(name), options, &summary, error)) << error[0];
    ASSERT_TRUE(Build(0, 24));
    ExpectRoundTrip(File(name), doc, 0, 24, options.fps);
    ExpectValid(File(name));
  }
}

TEST_F(ExportTest, TheDemosArmExportsValidatorCleanAsTextAndBinary) {
  for (const char* name : {"arm.gltf", "arm.glb"}) {
    // TEMP points into the test folder as well, and output is discarded. std::system returns 0
    // only when the command exits with status 0.
    const std::string command = "cd " + folder_.string() + " && TEMP=" + folder_.string() + " " +
                                TOVARIN_STAGE_BINARY + " export demo " + name + " --subframes" +
                                " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ExpectValid(File(name));
  }
}

// The example host scene opens with its handlers and side file, and exports as the demo does.
TEST_F(ExportTest, TheExampleSceneExportsValidatorClean) {
  const std::string command = "cd " + folder_.string() + " && " + TOVARIN_STAGE_BINARY +
                              " export " + TOVARIN_EXAMPLES "/arm.lws arm.glb --subframes" +
                              " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ExpectValid(File("arm.glb"));
  std::ifstream file(File("arm.glb"), std::ios::binary);
  // The whole file is read as bytes. The item names are searched for with their quotes, since a
  // .glb keeps its JSON as text inside the binary.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const char* name : {"\"base\"", "\"hand\"", "\"gripper\"", "\"goal\""})
    EXPECT_NE(bytes.find(name), std::string::npos) << "the scene's item " << name;
}

// ---- Bad input -------------------------------------------------------------------------------

TEST_F(ExportTest, BadInputGivesAClearMessageAndNeverAPartialOrInvalidFile) {
  // Each case builds its scene and names the output file. written says whether ExportGLTF must
  // return 0 (written) or 1 (refused). A null message skips the message check.
  struct Case {
    const char* what;
    std::function<std::string()> prepare;  // returns the file to write
    bool written;
    const char* message;  // a part of the first message line
  };
  const std::vector<Case> cases = {
      {"a geometry object without geometry",
       [this] {
         Add("empty shell", nullptr, QV_TYPE_OBJECT);
         return File("shell.glb");
       },
       true, "without geometry"},
      {"zero scale",
       [this] {
         QVObject* flat = Add("flat");
         Keys(flat, 7, {{0, 1.0}, {10, 0.0}});
         Add("on flat", flat);
         return File("flat.gltf");
       },
       true, "scale of zero"},
      {"names glTF tools mishandle",
       [this] {
         for (const char* name : {"twin", "twin", "a/b:c", "tab\there", "\xff\xfe", "   "}) {
           QVObject* o = Add("x");
           QV_ObjectRename(o, name);
         }
         return File("names.gltf");
       },
       true, nullptr},
      {"a channel that is not a number",
       [this] {
         QVObject* o = Add("broken");
         Keys(o, 1, {{0, 0.0}, {10, std::nan("")}});
         return File("broken.glb");
       },
       false, "not a number"},
      {"an output path in a folder that cannot exist",
       [this] {
         Add("fine");
         std::ofstream(File("plain.txt")) << "a file, not a folder";
         // plain.txt is a regular file, so no folder of that name can hold out.glb.
         return File("plain.txt/out.glb");
       },
       false, "was not written"},
      {"a file name that is not glTF",
       [this] {
         Add("fine");
         return File("out.obj");
       },
       false, "not a glTF file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown and then SetUp give each case a fresh scene and folder, so objects from earlier
    // cases cannot affect its result.
    TearDown();
    SetUp();
    const std::string file = c.prepare();
    // The count is taken after prepare, so files the case itself created, such as plain.txt, are
    // already included. A failed export must not change it.
    const size_t before = FilesIn(folder_.string());
    // Messages are cleared so that only this export's messages are searched. Every message must
    // also carry a non-empty second line.
    model_test::messages.clear();
    const int32_t status = ExportGLTF(file.c_str(), 0, 10);
    EXPECT_EQ(status, c.written ? 0 : 1);
    if (c.message) {
      bool said = false;
      for (const auto& m : model_test::messages)
        said |= m.line1.find(c.message) != std::string::npos;
      EXPECT_TRUE(said) << "no message with \"" << c.message << "\"";
      for (const auto& m : model_test::messages) EXPECT_FALSE(m.line2.empty()) << m.line1;
    }
    if (!c.written) {
      EXPECT_EQ(FilesIn(folder_.string()), before) << "a failed export left a file";
      continue;
    }
    ExpectValid(file);
    // Only the names case is read back. Its objects have no parent, so they appear as children of
    // Assimp's root node.
    if (std::string(c.what) == "names glTF tools mishandle") {
      Assimp::Importer importer;
      const aiScene* scene = importer.ReadFile(file, 0);
      ASSERT_NE(scene, nullptr);
      std::set<std::string> names;
      for (unsigned i = 0; i < scene->mRootNode->mNumChildren; ++i) {
        names.insert(scene->mRootNode->mChildren[i]->mName.C_Str());
      }
      EXPECT_TRUE(names.count("twin") && names.count("twin_2") && names.count("a_b_c") &&
                  names.count("tab_here") && names.count("__") && names.count("object"))
          << ::testing::PrintToString(names);
    }
  }
}

}  // namespace
}  // namespace export_test
