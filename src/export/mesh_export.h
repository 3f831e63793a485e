// A geometry object's mesh as glTF wants it: triangles (polygons split into fans), unit normals
// per vertex (the point normals of smooth surfaces, the polygon's own normal on flat ones), and
// one primitive per surface whose colour becomes its material. Points are placed relative to the
// object's pivot, as the workspace places them around the object's world position.
#pragma once

#include "export/gltf_document.h"

namespace gltf_export {

// Adds the mesh of `obj`'s geometry to the document and returns its index, or -1 when the
// object has no polygons with area to export.
int AddMesh(Document* doc, QVObject* obj, const double pivot[3]);

}  // namespace gltf_export
