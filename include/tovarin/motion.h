/* The motion block of every object, its keys and the hot spots that make keys, channels and
 * motions pickable. Shared with modules: the field order is an interface. C99.
 *
 * Channels: 0 xpos, 1 ypos, 2 zpos, 3 heading, 4 pitch, 5 bank, 6 xscale, 7 yscale, 8 zscale,
 * 9 xpivot, 10 ypivot, 11 zpivot. A set of channels is a mask with bit n for channel n.
 * Angles are radians, times are doubles in frames. */
#ifndef TOVARIN_MOTION_H
#define TOVARIN_MOTION_H

#include "tovarin/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVObject;
struct QVListItem;
struct QVMotion;

#define QV_CHANNELS 12
#define QV_ALL_CHANNELS 0xfffu
#define QV_POSITION_CHANNELS 0x7u
#define QV_CHANNEL_NAME_SIZE 31
#define QV_KEY_LABEL_SIZE 32
#define QV_IK_CHANNELS 6

/* Channel types: (channel / 3) mod 3. */
#define QV_CHANNEL_LINEAR 0
#define QV_CHANNEL_ANGLE 1
#define QV_CHANNEL_SCALE 2

/* Per-channel key flags. */
#define QV_KEY_LINEAR 0x1u  /* the segment ending at this key is linear */
#define QV_KEY_STEPPED 0x2u /* the segment starting at this key holds this key's value */

/* Hot-spot kinds. */
#define QV_HOTSPOT_CHANNEL 0u
#define QV_HOTSPOT_MOTION 1u
#define QV_HOTSPOT_KEY 2u
#define QV_HOTSPOT_KEY_CHANNEL 4u
#define QV_HOTSPOT_HALF_EXTENT 6.0

/* A small screen-space box that makes a key, a key's channel, a channel or a motion pickable.
 * Zero-filled when allocated; allocated singly or as an array of twelve. */
typedef struct QVHotSpot {
  uint32_t kind;      /* QV_HOTSPOT_... */
  uint32_t selected;  /* 0/1: the selection of a key on a channel */
  double centre_x;    /* screen coordinates, written by the views */
  double centre_y;
  double centre_z;
  double half_x;      /* half extents, 6.0 */
  double half_y;
  double half_z;
  double* value;      /* channel hot spots: the double the hot spot edits */
  uint32_t reserved[3];
  int32_t index;      /* key index (kinds 2 and 4), channel index (kind 0), 0 (kind 1) */
  int32_t motion_mark; /* 2 for kind 1 */
  void* buffers[2];   /* owned; freed together with the hot spot */
} QVHotSpot;

/* One key. Keys live in one contiguous array sorted by time. */
typedef struct QVKey {
  double value[QV_CHANNELS];
  float tension[QV_CHANNELS];
  float continuity[QV_CHANNELS];
  float bias[QV_CHANNELS];
  uint16_t flags[QV_CHANNELS];   /* QV_KEY_LINEAR, QV_KEY_STEPPED */
  float value_in[QV_CHANNELS];   /* Bezier control point before this key */
  float value_out[QV_CHANNELS];  /* Bezier control point after this key */
  float time_in[QV_CHANNELS];
  float time_out[QV_CHANNELS];
  float ease_in[QV_CHANNELS];
  float ease_out[QV_CHANNELS];
  uint32_t channel_mask;         /* channels this key holds */
  uint32_t other[3];
  char label[QV_KEY_LABEL_SIZE]; /* NUL-terminated */
  double time;                   /* frames */
  double path_length;            /* position-curve length from the first key to this one */
  QVHotSpot* key_hotspot;        /* one record of kind 2 */
  QVHotSpot* channel_hotspots;   /* twelve records of kind 4; their `selected` words are the
                                    key's per-channel selection */
} QVKey;

/* Per-channel record; `row` is the channel's entry in the object list, owned by the motion. */
typedef struct QVChannelRecord {
  int32_t channel;
  uint32_t reserved_a[2];
  struct QVMotion* motion;
  uint32_t reserved_b[3];
  struct QVListItem* row;
} QVChannelRecord;

/* The motion block embedded in every object. Groups of twelve are indexed by channel. */
typedef struct QVMotion {
  uint32_t reserved;
  QVKey* keys;                 /* never null after InitQVMotion */
  double world_position[3];    /* cached */
  QVMatrix local_matrix;       /* cached rotation and scale built from the channels */
  QVMatrix world_matrix;       /* cached world rotation and scale */
  QVMatrix spare_matrix;       /* identity at initialisation */
  QVMatrix filtered_world_matrix; /* world matrix with unit axes */
  double frame_values[QV_CHANNELS];   /* values computed for the current frame */
  double frame_spare[QV_CHANNELS];
  double previous_frame_values[QV_CHANNELS];
  double previous_world[QV_CHANNELS]; /* 0-2: previous world position */
  double current[QV_CHANNELS];        /* channel values at the current time */
  double world[QV_CHANNELS];          /* 3-5: cached world heading, pitch, bank */
  double previous_current[QV_CHANNELS];
  int16_t channel_type[QV_CHANNELS];  /* QV_CHANNEL_... */
  double reference[QV_CHANNELS];
  double channel_offset[QV_CHANNELS];
  int16_t channel_key_count[QV_CHANNELS]; /* keys holding the channel */
  int16_t channel_span[QV_CHANNELS];      /* frames covered by the channel's keys */
  int32_t channel_last_key[QV_CHANNELS];
  int32_t channel_first_key[QV_CHANNELS];
  int16_t end_behaviour[QV_CHANNELS];     /* 0-6; 1 holds the last value */
  int16_t end_reserved;
  double total_length;                    /* the last key's path_length */
  uint32_t hidden_channels;   /* channels without a row in the object list; 0xfc0 initially */
  uint32_t enabled_channels;  /* channels outside this mask evaluate to their default */
  uint32_t channel_toggles;
  int32_t active_channel;     /* 0-11 */
  int32_t active_key;
  int32_t key_count;          /* at least 1 */
  uint32_t update_flags;      /* which cached values are stale, what changed */
  int32_t selected_per_channel[QV_CHANNELS];
  int32_t selected_keys;      /* keys with at least one selected channel */
  uint32_t motion_options;
  char channel_name[QV_CHANNELS][QV_CHANNEL_NAME_SIZE];
  uint32_t ik_enabled;
  uint8_t ik_mode;            /* 1 stretch the chain along zpos, otherwise bend pitch */
  float limit_min[QV_IK_CHANNELS];
  float limit_max[QV_IK_CHANNELS];
  float stiffness[QV_IK_CHANNELS];
  uint32_t limit_mask;
  struct QVObject* goal;
  int16_t chain_reserved;
  int16_t chain_stop;         /* non-zero: top of any chain that reaches this object */
  int16_t bend_flip;
  float bend_weight;          /* 1.0 at initialisation */
  uint32_t bend_word;         /* 56 at initialisation */
  uint32_t kept_words[2];     /* keep their values when a motion is copied over */
  QVChannelRecord channel_record[QV_CHANNELS];
  QVHotSpot* motion_hotspot;  /* one record of kind 1 */
  QVHotSpot* channel_hotspots; /* twelve records of kind 0; record n edits frame_values[n] */
} QVMotion;

QV_ORDER(QVHotSpot, kind, selected);
QV_ORDER(QVHotSpot, selected, centre_x);
QV_ORDER(QVHotSpot, centre_x, centre_y);
QV_ORDER(QVHotSpot, centre_y, centre_z);
QV_ORDER(QVHotSpot, centre_z, half_x);
QV_ORDER(QVHotSpot, half_x, half_y);
QV_ORDER(QVHotSpot, half_y, half_z);
QV_ORDER(QVHotSpot, half_z, value);
QV_ORDER(QVHotSpot, value, reserved);
QV_ORDER(QVHotSpot, reserved, index);
QV_ORDER(QVHotSpot, index, motion_mark);
QV_ORDER(QVHotSpot, motion_mark, buffers);

QV_ORDER(QVKey, value, tension);
QV_ORDER(QVKey, tension, continuity);
QV_ORDER(QVKey, continuity, bias);
QV_ORDER(QVKey, bias, flags);
QV_ORDER(QVKey, flags, value_in);
QV_ORDER(QVKey, value_in, value_out);
QV_ORDER(QVKey, value_out, time_in);
QV_ORDER(QVKey, time_in, time_out);
QV_ORDER(QVKey, time_out, ease_in);
QV_ORDER(QVKey, ease_in, ease_out);
QV_ORDER(QVKey, ease_out, channel_mask);
QV_ORDER(QVKey, channel_mask, other);
QV_ORDER(QVKey, other, label);
QV_ORDER(QVKey, label, time);
QV_ORDER(QVKey, time, path_length);
QV_ORDER(QVKey, path_length, key_hotspot);
QV_ORDER(QVKey, key_hotspot, channel_hotspots);

QV_ORDER(QVChannelRecord, channel, reserved_a);
QV_ORDER(QVChannelRecord, reserved_a, motion);
QV_ORDER(QVChannelRecord, motion, reserved_b);
QV_ORDER(QVChannelRecord, reserved_b, row);

QV_ORDER(QVMotion, reserved, keys);
QV_ORDER(QVMotion, keys, world_position);
QV_ORDER(QVMotion, world_position, local_matrix);
QV_ORDER(QVMotion, local_matrix, world_matrix);
QV_ORDER(QVMotion, world_matrix, spare_matrix);
QV_ORDER(QVMotion, spare_matrix, filtered_world_matrix);
QV_ORDER(QVMotion, filtered_world_matrix, frame_values);
QV_ORDER(QVMotion, frame_values, frame_spare);
QV_ORDER(QVMotion, frame_spare, previous_frame_values);
QV_ORDER(QVMotion, previous_frame_values, previous_world);
QV_ORDER(QVMotion, previous_world, current);
QV_ORDER(QVMotion, current, world);
QV_ORDER(QVMotion, world, previous_current);
QV_ORDER(QVMotion, previous_current, channel_type);
QV_ORDER(QVMotion, channel_type, reference);
QV_ORDER(QVMotion, reference, channel_offset);
QV_ORDER(QVMotion, channel_offset, channel_key_count);
QV_ORDER(QVMotion, channel_key_count, channel_span);
QV_ORDER(QVMotion, channel_span, channel_last_key);
QV_ORDER(QVMotion, channel_last_key, channel_first_key);
QV_ORDER(QVMotion, channel_first_key, end_behaviour);
QV_ORDER(QVMotion, end_behaviour, end_reserved);
QV_ORDER(QVMotion, end_reserved, total_length);
QV_ORDER(QVMotion, total_length, hidden_channels);
QV_ORDER(QVMotion, hidden_channels, enabled_channels);
QV_ORDER(QVMotion, enabled_channels, channel_toggles);
QV_ORDER(QVMotion, channel_toggles, active_channel);
QV_ORDER(QVMotion, active_channel, active_key);
QV_ORDER(QVMotion, active_key, key_count);
QV_ORDER(QVMotion, key_count, update_flags);
QV_ORDER(QVMotion, update_flags, selected_per_channel);
QV_ORDER(QVMotion, selected_per_channel, selected_keys);
QV_ORDER(QVMotion, selected_keys, motion_options);
QV_ORDER(QVMotion, motion_options, channel_name);
QV_ORDER(QVMotion, channel_name, ik_enabled);
QV_ORDER(QVMotion, ik_enabled, ik_mode);
QV_ORDER(QVMotion, ik_mode, limit_min);
QV_ORDER(QVMotion, limit_min, limit_max);
QV_ORDER(QVMotion, limit_max, stiffness);
QV_ORDER(QVMotion, stiffness, limit_mask);
QV_ORDER(QVMotion, limit_mask, goal);
QV_ORDER(QVMotion, goal, chain_reserved);
QV_ORDER(QVMotion, chain_reserved, chain_stop);
QV_ORDER(QVMotion, chain_stop, bend_flip);
QV_ORDER(QVMotion, bend_flip, bend_weight);
QV_ORDER(QVMotion, bend_weight, bend_word);
QV_ORDER(QVMotion, bend_word, kept_words);
QV_ORDER(QVMotion, kept_words, channel_record);
QV_ORDER(QVMotion, channel_record, motion_hotspot);
QV_ORDER(QVMotion, motion_hotspot, channel_hotspots);

#ifdef __cplusplus
}
#endif

#endif
