#!/usr/bin/env bash
# VLPC.exe as the user feels it: start to window and to a ready record key on
# a warm prefix, its CPU load over 60 s of idling with its timers running,
# and on the clocked sound bench the time from the record key to the first
# sample in the dictation and what a pause lets through.
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "${BASH_SOURCE[0]}")/bench-soundkernel.sh" recorder_start_bench recorder_clocked_bench
