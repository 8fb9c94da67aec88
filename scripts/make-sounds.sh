#!/usr/bin/env bash
# Synthesises the roger-beep sounds the voice keyer copies at first start:
# RogerBeep.wav (a rising two-tone beep) and RogerBeepK.wav ("K" in Morse).
# Usage: make-sounds.sh OUTPUT_FOLDER
set -euo pipefail
out="${1:?output folder}"
mkdir -p "$out"
fmt=(-R -r 22050 -c 1 -b 16)

# A tone of $2 seconds at $1 Hz with soft edges, or silence when $1 is 0.
tone() {
  if [ "$1" = 0 ]; then
    echo "synth $2 sine 800 vol 0"
  else
    echo "synth $2 sine $1 vol 0.7 fade q 0.005 $2 0.005"
  fi
}

# shellcheck disable=SC2046
sox "${fmt[@]}" -n "$out/RogerBeep.wav" $(tone 1000 0.12) : $(tone 1500 0.12)
# Dash, dot, dash at 20 words a minute.
sox "${fmt[@]}" -n "$out/RogerBeepK.wav" $(tone 800 0.18) : $(tone 0 0.06) : $(tone 800 0.06) : \
  $(tone 0 0.06) : $(tone 800 0.18)
