#!/usr/bin/env bash
# Rebuilds the committed seed corpora from the answer files of the transcript
# tests: the dialogue gets each whole answer file, the entry fields each answer
# line on its own. Two dialogue seeds also let a stream fail (dialogue.cpp says
# how): the output after 300 bytes, the input after 20 bytes. The batch target
# gets each example table (examples/*.csv) and the sweeps below, in the layout
# batch.cpp describes. Files are named by their SHA-1, as libFuzzer names its own.
# Run it after a transcript is added, then commit fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf corpus/dialogue corpus/entry_fields corpus/batch
mkdir -p corpus/dialogue corpus/entry_fields corpus/batch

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

# batch, in the layout batch.cpp describes: a flags byte (the argument count,
# 0x10 for a table on standard input, 0x20 for an output that fails after the
# room in the next two bytes), the arguments one a line, then the table.
batch() {  # [ROOM=LITTLE_ENDIAN_ESCAPES] batch TABLE(yes|no) [ARGUMENT...] < table
  local flags=$(( $# - 1 ))
  [[ $1 == yes ]] && flags=$(( flags | 0x10 ))
  [[ -n ${ROOM:-} ]] && flags=$(( flags | 0x20 ))
  shift
  { printf "\\x$(printf %02x "$flags")${ROOM:-}"; for argument in "$@"; do printf '%s\n' "$argument"; done
    cat; } | add corpus/batch
}
board='line,units,height,copper,er'
for table in ../examples/*.csv; do
  [[ -e $table ]] || continue
  batch yes <"$table"
  batch yes --format=jsonl <"$table"
done
# Sweeps alone: a range, a list, both; the losses of a line over a range of frequencies.
batch no line=microstrip height=62 copper=1 er=4.5 width=10:200:10 </dev/null
batch no line=stripline,microstrip units=mm height=0.2 copper=0.5 er=3.66 z0=40,50,60 </dev/null
batch no --digits=full line=microstrip height=1.6 units=mm copper=1 er=4.5 z0=50 freq=1:10:0.5 \
  tand=0.02 surface=electroplated end=open length=10 </dev/null
# A table with CRLF line ends, quoted fields and an empty line; one with every column.
batch yes <<<"$board,z0"$'\r\n''"microstrip",mil,62,1,4.5,50'$'\r\n\r\n''stripline,"cm/mil",10,1,"4.5",40'$'\r'
batch yes <<'TABLE'
line,units,height,copper,er,z0,width,freq,tand,surface,end,length,phase
microstrip,mm,1.6,1,4.5,50,,2.4,0.02,electroplated,open,,90
stripline,mil,10,1,4.5,,8,10,0.002,,open,1000,
microstrip,in/mil,20,2,3.66,,0.04,5,0.004,rolled,terminated,2,
stripline,cm/mm,0.2,0.5,10.2,75,,1,0,,terminated,,45
TABLE
# Rows that cannot be read or give no result, over a sweep; a table under a list sweep.
batch yes freq=1,2 <<'TABLE'
line,height,copper,er,width,length
microstrip,62,1,4.5,abc,
strip,62,1,4.5,10,
stripline,0,1,4.5,10,
microstrip,62,1,4.5,10,100
"unclosed,62,1,4.5,10,
TABLE
batch yes --format=jsonl er=2.2,4.5 <<<"$board,z0
microstrip,mm,1.6,1,,50"
# Usage errors: an unknown column, a sweep the wrong way.
batch no line=microstrip height=62 copper=1 er=4.5 colour=red </dev/null
batch no line=microstrip height=62 copper=1 er=4.5 z0=60:40:10 </dev/null
# An output that fails after 200 bytes.
ROOM='\xc8\x00' batch no line=microstrip height=62 copper=1 er=4.5 z0=30:90:1 </dev/null
echo "dialogue: $(ls corpus/dialogue | wc -l) files, entry_fields: $(ls corpus/entry_fields | wc -l) files," \
  "batch: $(ls corpus/batch | wc -l) files"
