// A session that builds an arm, picks the hand with the mouse, drags it at three frames to record
// its keys, plays the scene and checks the hand at each key. The same script runs headless and on
// a desktop through real X events.
//
// The Front view at 100 pixels a unit, panned so that the hand (world (0, 2, 0)) lies at the
// centre of the world pane: window pixel (504, 419) of the view window (the pane is 1008 x 836
// above the graph pane and the bar). The world view draws, and so picks, while an object is
// active: the shoulder is selected first.
#pragma once

#include <string>

namespace stage {

inline std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line + "\n";
  return text;
}

inline std::string ArmScript() {
  return "pass\n"
         "object shoulder - 0 0 0\n"
         "object elbow shoulder 0 1 0\n"
         "object hand elbow 0 1 0\n"
         "view view_type 3\n"
         "view ortho_scale 100\n"
         "view ortho_pan_y -2\n"
         "select shoulder\n"
         "click 100 700 left\n"   // the world pane takes the keys from now on
         "key shift+a\n"          // the pan is reset ...
         "view ortho_pan_y -2\n"  // ... and set again: keys with modifiers arrive
         "key shift down\n"
         "click 504 419\n"  // Shift picks the hand
         "key shift up\n"
         // Frame 0: 100 pixels right and 50 up move the hand by (1, 0.5).
         "drag 100 700 200 650\n"
         "expect hand xpos 1\n"
         "expect hand ypos 1.5\n"
         "expect hand wy 2.5\n" +
         Repeat("key right", 10) +
         "key enter\n"
         "drag 100 700 50 800\n"
         "expect hand xpos 0.5\n"
         "expect hand ypos 0.5\n" +
         Repeat("key right", 10) +
         "key enter\n"
         "drag 100 700 300 700 right\n"  // any button drags
         "expect hand xpos 2.5\n"
         "setting iOut 20\n"  // playback loops over the three keys
         "mode everyframe\n"
         "play forward\n"
         "frames 30\n"
         "play stop\n" +
         Repeat("key left", 25) +
         "expect hand xpos 1\n"
         "expect hand ypos 1.5\n"
         "expect hand wx 1\n" +
         Repeat("key right", 10) +
         "expect hand xpos 0.5\n"
         "expect hand wy 1.5\n" +
         Repeat("key right", 10) +
         "expect hand xpos 2.5\n"
         "expect hand ypos 0.5\n"
         "close\n";
}

}  // namespace stage
