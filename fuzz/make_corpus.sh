#!/usr/bin/env bash
# Rebuilds the committed seed corpora from the answer files of the transcript
# tests: the dialogue gets each whole answer file, the entry fields each answer
# line on its own. Two dialogue seeds also let a stream fail (dialogue.cpp says
# how): the output after 300 bytes, the input after 20 bytes. Files are named by their SHA-1, as libFuzzer names its own.
# Run it after a transcript is added, then commit fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf corpus/dialogue corpus/entry_fields
mkdir -p corpus/dialogue corpus/entry_fields

add() {  # add DIR < bytes
  local file
  file=$(mktemp)
  cat >"$file"
  chmod 644 "$file"
  mv "$file" "$1/$(sha1sum <"$file" | cut -c1-40)"
}

for answers in ../tests/transcripts/*.in; do
  add corpus/dialogue <"$answers"
  while IFS= read -r line || [[ -n $line ]]; do
    printf '%s\n' "$line" | add corpus/entry_fields
  done <"$answers"
done
{ printf '\0\x2c\x01\xff\xff'; cat ../tests/transcripts/microstrip_attenuation.in; } | add corpus/dialogue
{ printf '\0\xff\xff\x14\x00'; cat ../tests/transcripts/microstrip_attenuation.in; } | add corpus/dialogue
echo "dialogue: $(ls corpus/dialogue | wc -l) files, entry_fields: $(ls corpus/entry_fields | wc -l) files"
