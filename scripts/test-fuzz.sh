#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, writes their seed
# corpora, and runs each for a bounded time (SONVARA_FUZZ_SECONDS, 20 by
# default). The corpora grown by earlier runs are kept and reused. A finding
# is written to build-fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build-fuzz
seconds=${SONVARA_FUZZ_SECONDS:-20}
jobs=$(nproc)
fuzzers=(fuzz_command_line_tail fuzz_command_line_tail_cp932 fuzz_resource_script fuzz_clock_text fuzz_filter_list
  fuzz_program_stream_span fuzz_midi_song fuzz_sound_font)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DSONVARA_FUZZ=ON -DSONVARA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${fuzzers[@]}"

seeds="$build/seeds"
rm -rf "$seeds"
seed() {  # seed <fuzzer> <name> <printf format> [args...]
  local dir="$seeds/$1" name=$2
  shift 2
  mkdir -p "$dir"
  # shellcheck disable=SC2059
  printf "$@" >"$dir/$name"
}
long_line() {  # a command line of many kilobytes, with lead bytes throughout
  printf '"C:\\Program Files\\Sonvara\\sonvara.exe" '
  for _ in $(seq 1 2000); do printf 'Dir\x81\x40 '; done
  printf 'song.mid'
}
for tail in fuzz_command_line_tail fuzz_command_line_tail_cp932; do
  seed $tail empty ''
  seed $tail plain 'sonvara song.mid'
  seed $tail quoted '"C:\\Program Files\\Sonvara\\sonvara.exe"  My Song.mid'
  seed $tail quoted_path 'sonvara "My Song.mid" '
  seed $tail controls 'sonvara\t\x01\x1f song.mid'
  seed $tail unclosed '"sonvara song.mid'
  seed $tail lead_before_quote '"\x81"" song.mid'
  seed $tail lead_before_nul '"sonvara\x81'
  seed $tail lead_then_tail '"\xe0\x40sonvara" \xfc'
  long_line >"$seeds/$tail/long_line"
done
mkdir -p "$seeds/fuzz_resource_script"
{ cat res/sonvara.rc; printf '\0'; cat res/resource.h; } >"$seeds/fuzz_resource_script/sonvara_rc"
head -c 2000 res/sonvara.rc >"$seeds/fuzz_resource_script/cut_script"
for ms in 00000000 e7030000 e8030000 7fee3600 00ca5a15 ffffffff; do
  seed fuzz_clock_text "$ms" "$(echo "$ms" | sed 's/../\\x&/g')"
done
for title in 'No title' 'tone.wav' 'CLIP.AVI' 'clip.mpeg.mpg' 'x.Mpg.wav' 'song.mid' '.avi.mpeg'; do
  seed fuzz_filter_list "$(echo "$title" | tr -c 'A-Za-z0-9' _)" '%s' "$title"
done
# Two tracks under a tempo change; one track of one note at 96 ticks a quarter.
seed fuzz_midi_song two_tracks 'MThd\0\0\0\6\0\1\0\2\1\xe0MTrk\0\0\0\x13\0\xff\x51\3\7\xa1\x20\x83\x60\xff\x51\3\x0f\x42\x40\0\xff\x2f\0MTrk\0\0\0\x0d\0\x90\x3c\x64\x87\x40\x80\x3c\x40\0\xff\x2f\0'
seed fuzz_midi_song one_note 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0e\0\xc0\x49\0\x90\x3c\x64\x60\x3c\0\0\xff\x2f\0'
# Cut files: a track chunk claiming more than the file holds, cut inside a
# note-off; a track without its end; SMPTE time at 25 and 29.97 frames a
# second; the one-note file wrapped in RIFF.
seed fuzz_midi_song cut_chunk 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\x0b\xb8\0\xc0\x49\0\x90\x3c\x64\x60\x80\x3c'
seed fuzz_midi_song no_end 'MThd\0\0\0\6\0\1\0\2\0\x60MTrk\0\0\0\x0a\0\x90\x3c\x64\x60\x3c\0\x81\0\x40MTrk\0\0\0\x04\0\xff\x2f\0'
seed fuzz_midi_song smpte_25 'MThd\0\0\0\6\0\0\0\1\xe7\x28MTrk\0\0\0\x14\0\xff\x51\3\7\xa1\x20\0\x90\x3c\x64\x87\x68\x80\x3c\x40\0\xff\x2f\0'
seed fuzz_midi_song smpte_2997 'MThd\0\0\0\6\0\0\0\1\xe3\x01MTrk\0\0\0\x0c\0\x90\x3c\x64\x64\x80\x3c\x40\0\xff\x2f\0'
seed fuzz_midi_song riff 'RIFF\x30\0\0\0RMIDdata\x24\0\0\0MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0e\0\xc0\x49\0\x90\x3c\x64\x60\x3c\0\0\xff\x2f\0'

# A soundfont's preset list (every program and key chosen first): presets "B" (program
# 5) and "A" (program 0) of one zone each, on instruments 0 and 1 of one zone
# each, on samples 0 and 1.
zeros() { head -c "$1" /dev/zero; }
preset() { printf '%s' "$1"; zeros 19; printf "\\x$2\\0\\0\\0\\x$3\\0"; zeros 12; }
instrument() { printf '%s' "$1"; zeros 19; printf "\\x$2\\0"; }
mkdir -p "$seeds/fuzz_sound_font"
{
  zeros 64 | tr '\0' '\377'
  printf 'phdr\x72\0\0\0'; preset B 05 00; preset A 00 01; preset E 00 02
  printf 'pbag\x0c\0\0\0\0\0\0\0\1\0\0\0\2\0\0\0pmod\x0a\0\0\0'; zeros 10
  printf 'pgen\x0c\0\0\0\x29\0\0\0\x29\0\1\0\0\0\0\0'
  printf 'inst\x42\0\0\0'; instrument 0 00; instrument 1 01; instrument 2 02
  printf 'ibag\x0c\0\0\0\0\0\0\0\1\0\0\0\2\0\0\0imod\x0a\0\0\0'; zeros 10
  printf 'igen\x0c\0\0\0\x35\0\0\0\x35\0\1\0\0\0\0\0'
  printf 'shdr\x8a\0\0\0'; zeros 138
} >"$seeds/fuzz_sound_font/two_presets"

# Program streams: a pack header (MPEG-1 and MPEG-2), an audio and a video
# packet with timestamps, the first byte saying where the end's bytes begin.
mpeg1_pack='\x00\x00\x01\xba\x21\x00\x01\x00\x01\x80\x00\x01'
mpeg2_pack='\x00\x00\x01\xba\x44\x00\x04\x00\x04\x01\x01\x89\xc3\xf8'
audio_pes='\x00\x00\x01\xc0\x00\x08\x21\x00\x01\x00\x01\xff\xff\xff'
video_pes='\x00\x00\x01\xe0\x00\x0a\x81\x80\x05\x21\x00\x05\xbf\x21\xff\xff'
seed fuzz_program_stream_span mpeg1 "\x80$mpeg1_pack$audio_pes$mpeg1_pack$audio_pes"
seed fuzz_program_stream_span mpeg2 "\x40$mpeg2_pack$video_pes$audio_pes$mpeg2_pack$video_pes"
seed fuzz_program_stream_span cut "\x00$mpeg2_pack\x00\x00\x01\xe0\x00"

declare -A max_len=([fuzz_command_line_tail]=65536 [fuzz_command_line_tail_cp932]=65536
  [fuzz_resource_script]=16384 [fuzz_clock_text]=4 [fuzz_filter_list]=4096 [fuzz_program_stream_span]=65536
  [fuzz_midi_song]=8192 [fuzz_sound_font]=8192)
declare -A extra=([fuzz_resource_script]="-dict=$root/fuzz/resource_script.dict")

mkdir -p "$build/findings"
failed=0
printf '%-30s %10s %10s %6s %6s %8s\n' fuzzer runs runs/s cov corpus findings
for f in "${fuzzers[@]}"; do
  corpus="$build/corpus/$f"
  mkdir -p "$corpus"
  log="$build/findings/$f.log"
  status=0
  # shellcheck disable=SC2086
  "$build/fuzz/$f" "$corpus" "$seeds/$f" -max_total_time="$seconds" -max_len="${max_len[$f]}" \
    -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/findings/$f-" \
    ${extra[$f]:-} >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  corp=$(find "$corpus" -type f | wc -l)
  findings=$(find "$build/findings" -maxdepth 1 -name "$f-*" -type f | wc -l)
  printf '%-30s %10s %10s %6s %6s %8s\n' "$f" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$corp" "$findings"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=1
    echo "  $f failed (status $status); see $log" >&2
    grep -m5 -E 'ERROR|runtime error|SUMMARY' "$log" >&2 || true
  fi
done
exit "$failed"
