#!/usr/bin/env bash
# VLPC.exe's keys in a full dictation folder: start, New, the record key,
# Stop, Next and the clip list for folders of 5, 1,000 and 10,000
# dictations, side by side. BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "${BASH_SOURCE[0]}")/bench-soundkernel.sh" recorder_folder_bench
