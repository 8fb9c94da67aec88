#!/usr/bin/env bash
# Synthesises stop.wav, the sound the voice keyer plays when a call stops:
# a short falling two-tone beep.
# Usage: make-stop-sound.sh OUTPUT_FOLDER
set -euo pipefail
out="${1:?output folder}"
mkdir -p "$out"
sox -R -r 22050 -c 1 -b 16 -n "$out/stop.wav" \
  synth 0.1 sine 1200 vol 0.6 fade q 0.005 0.1 0.005 : synth 0.15 sine 700 vol 0.6 fade q 0.005 0.15 0.005
