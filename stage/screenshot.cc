/*
 * Writes and reads 8-bit RGB PNG files through libpng. WriteScreenshot asks the plug-in's child
 * window for its size and pixels, then passes them to WritePng. Every function returns false and
 * sets `*error` when it fails.
 */
#include "screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace stage {

bool WritePng(const std::string& path, int32_t width, int32_t height,
              const std::vector<uint8_t>& rgb, std::string* error) {
  // The buffer must hold width x height x 3 bytes; any bytes beyond that are ignored.
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    *error = "the window has no pixels to write";
    return false;
  }
  // The unique_ptr closes the file on every return, after the libpng structures are destroyed.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    *error = "out of memory writing " + path;
    return false;
  }
  // libpng jumps back here when a write fails; the structures are freed here and the file closes
  // on return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "cannot write " + path + " (disk full?)";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) {
    // Each row is width x 3 bytes, the top row first.
    png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushes the buffered output so that a failed disk write is reported here rather than lost.
  if (std::fflush(file.get()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, int32_t* width, int32_t* height, std::vector<uint8_t>* rgb,
             std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = "cannot read " + path + ": " + image.message;
    return false;
  }
  // The format is set after the header is read, so libpng converts whatever the file holds to
  // 8-bit RGB, and PNG_IMAGE_SIZE then sizes the buffer for it.
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows.
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
    *error = "cannot read " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int32_t>(image.width);
  *height = static_cast<int32_t>(image.height);
  return true;
}

bool WriteScreenshot(HostChildWindow* child, const std::string& path, std::string* error) {
  if (!child || !child->size || !child->read_pixels) {
    *error = "the plug-in has no view window to take a screenshot of";
    return false;
  }
  int32_t width = 0, height = 0;
  child->size(child->self, &width, &height);
  if (width <= 0 || height <= 0) {
    *error = "the view window has no size";
    return false;
  }
  // The buffer size is passed on so the window knows how many bytes it may write.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  if (!child->read_pixels(child->self, rgb.data(), static_cast<int32_t>(rgb.size()))) {
    *error = "the view window has no rendering context to read from";
    return false;
  }
  return WritePng(path, width, height, rgb, error);
}

}  // namespace stage
