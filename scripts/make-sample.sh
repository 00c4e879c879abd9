#!/usr/bin/env bash
# Writes a short sample of our own making: a MIDI melody of about four seconds
# (a C major scale and its chord, on the piano). Usage: make-sample.sh out.mid
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 output.mid" >&2
  exit 2
fi

readonly kTicksPerQuarter='\x01\xe0'  # 480
readonly kQuarter='\x83\x60'          # 480 ticks as a variable-length number
readonly kHalf='\x87\x40'             # 960 ticks
readonly kVelocity='\x64'

track=$(mktemp)
trap 'rm -f "$track"' EXIT

{
  printf '\x00\xff\x51\x03\x07\xa1\x20'  # 500000 us a quarter: 120 beats a minute
  printf '\x00\xc0\x00'                  # channel 1: acoustic grand piano
  for note in 3c 3e 40 41 43 45 47 48; do
    printf "\\x00\\x90\\x$note$kVelocity$kQuarter\\x80\\x$note\\x40"
  done
  printf "\\x00\\x90\\x3c$kVelocity\\x00\\x90\\x40$kVelocity\\x00\\x90\\x43$kVelocity"
  printf "$kHalf\\x80\\x3c\\x40\\x00\\x80\\x40\\x40\\x00\\x80\\x43\\x40"
  printf '\x00\xff\x2f\x00'
} >"$track"

length=$(wc -c <"$track")
{
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01'"$kTicksPerQuarter"
  printf 'MTrk'
  printf "\\x$(printf %02x $((length >> 24 & 255)))\\x$(printf %02x $((length >> 16 & 255)))"
  printf "\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length & 255)))"
  cat "$track"
} >"$1"
