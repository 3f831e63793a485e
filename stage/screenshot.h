// Screenshots of the plug-in's view window, written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/window.h"

namespace stage {

// Writes RGB rows (top first) as an 8-bit PNG. False with `*error` when the file cannot be
// written.
bool WritePng(const std::string& path, int32_t width, int32_t height,
              const std::vector<uint8_t>& rgb, std::string* error);

// Reads an 8-bit RGB PNG into rows (top first). False with `*error` when it cannot.
bool ReadPng(const std::string& path, int32_t* width, int32_t* height, std::vector<uint8_t>* rgb,
             std::string* error);

// Reads the child window as last drawn and writes it to `path`.
bool WriteScreenshot(HostChildWindow* child, const std::string& path, std::string* error);

}  // namespace stage
