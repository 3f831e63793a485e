/*
 * Answers the host's message-box and file-chooser requests with FLTK dialogs, each run modally
 * until the person closes it, turning FLTK's button index or chosen entries into the host's answer
 * codes or a list of paths.
 */
#include "desktop_dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <filesystem>

#include "hostapi/services.h"

namespace stage {

int32_t DesktopMessageBox(const std::string& caption, const std::string& text, uint32_t flags) {
  fl_message_title(caption.c_str());
  // The first button is what closing the box (or Escape) answers; the second is the default.
  switch (flags & 0xf) {
    case HOST_MB_OKCANCEL:
      return fl_choice("%s", "Cancel", "OK", nullptr, text.c_str()) == 1 ? HOST_ID_OK
                                                                         : HOST_ID_CANCEL;
    case HOST_MB_YESNO:
      return fl_choice("%s", "No", "Yes", nullptr, text.c_str()) == 1 ? HOST_ID_YES : HOST_ID_NO;
    case HOST_MB_YESNOCANCEL:
      // Button 0 (Cancel) is also the answer to closing the box, so 1 means Yes and 2 means No.
      switch (fl_choice("%s", "Cancel", "Yes", "No", text.c_str())) {
        case 1:
          return HOST_ID_YES;
        case 2:
          return HOST_ID_NO;
        default:
          return HOST_ID_CANCEL;
      }
    // Any other button set, OK alone included, shows a single button and always answers OK.
    default:
      fl_message("%s", text.c_str());
      return HOST_ID_OK;
  }
}

std::vector<std::string> DesktopFileChooser(bool save, const std::string& title,
                                            const std::string& folder, const std::string& name,
                                            bool multiple) {
  // An empty folder starts in the current directory; a name is appended, so folder "" and name
  // "a.txt" start at "./a.txt".
  std::filesystem::path start(folder.empty() ? std::string(".") : folder);
  if (!name.empty()) start /= name;
  int type = save ? Fl_File_Chooser::CREATE
                  : (multiple ? Fl_File_Chooser::MULTI : Fl_File_Chooser::SINGLE);
  Fl_File_Chooser chooser(start.string().c_str(), "*", type, title.c_str());
  chooser.preview(0);
  chooser.show();
  while (chooser.shown()) Fl::wait();
  std::vector<std::string> paths;
  // Chooser entries are numbered from 1; null entries are skipped.
  for (int i = 1; i <= chooser.count(); ++i) {
    if (const char* path = chooser.value(i)) paths.emplace_back(path);
  }
  return paths;
}

}  // namespace stage
