// The chains of BM_PerformFrame (frame_bench.cc), for other benchmarks to build the same rig.
#pragma once

// objects / 10 chains of 10 nulls with ten keys per channel in the workspace `qv`; shared_keys:
// each key holds all twelve channels (keys made in the workspace), else per-channel key times.
void BuildChainRig(int objects, unsigned seed, bool shared_keys);
