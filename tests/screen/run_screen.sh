#!/usr/bin/env bash
# Runs PROGRAM in a real terminal, a tmux pane of 80 x 50 characters, types the
# answers of ROAD as a person would, each once its prompt stands on the screen
# with the cursor after it, and compares the whole screen with EXPECTED.
#
#   run_screen.sh PROGRAM ROAD EXPECTED
#
# ROAD holds one step a line: the text that ends the prompt line (without its
# last blank), a tab, and the answer typed before Enter (empty: Enter alone).
# Beside the comparison the screen is checked for what a person looks at: the
# box and the units table in their columns, every answer on its prompt's line,
# empty lines only where the dialogue puts them, and the end message right
# below the last answer, with exit status 0.
# With KELOVARD_REGENERATE=1 the screen is written to EXPECTED instead (review
# the change with git diff); the checks still run. Under CI it refuses to run
# with KELOVARD_REGENERATE set: CI compares, it never rewrites.
set -euo pipefail
if [[ -n ${CI-} && -n ${KELOVARD_REGENERATE+set} ]]; then
  echo "run_screen.sh: KELOVARD_REGENERATE is set under CI (CI=$CI): the expected screen is" \
    "not rewritten in CI. Unset KELOVARD_REGENERATE." >&2
  exit 1
fi

program=$1 road=$2 expected=$3
export LC_ALL=C.UTF-8 # the screen holds box-drawing characters; columns count characters
unset TMUX            # a private server, even when the test runs inside tmux

work=$(mktemp -d)
socket=$work/tmux.socket
tmx() { tmux -S "$socket" "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screen test: $*" >&2
  if [[ -n ${screen-} ]]; then printf '%s\n' "--- screen:" "${screen[@]}" >&2; fi
  exit 1
}

# The program, then its exit status into a file; the pane then stays open, so
# the screen can be read after the end of the run (sleep is bounded).
tmx -u -f /dev/null new-session -d -x 80 -y 50 -s screen \
  "$(printf '%q' "$program"); echo \$? > $(printf '%q' "$work/status"); exec sleep 120"
tmx set-option -t screen status off

# Waits (at most 10 s) until the cursor stands right after PROMPT and a blank,
# on a line below the one of the last answer. Positions count from the top of
# the history, so a line that scrolled away still counts.
last_line=-1
wait_for_prompt() {
  local prompt="$1 " deadline=$((SECONDS + 10)) x y history line
  for (( ; ; )); do
    read -r x y history < <(tmx display-message -p -t screen \
      '#{cursor_x} #{cursor_y} #{history_size}')
    line=$(tmx capture-pane -p -N -t screen -S "$y" -E "$y")
    if ((history + y > last_line)) && [[ ${line:0:x} == *"$prompt" ]]; then
      last_line=$((history + y))
      return 0
    fi
    ((SECONDS < deadline)) || fail "no prompt '$prompt' after 10 s"
    sleep 0.05
  done
}

prompts=() answers=()
while IFS=$'\t' read -r prompt answer; do
  [[ -z $prompt || $prompt == \#* ]] && continue
  prompts+=("$prompt") answers+=("$answer")
  wait_for_prompt "$prompt"
  [[ -n $answer ]] && tmx send-keys -t screen -l -- "$answer"
  tmx send-keys -t screen Enter
done < "$road"

# The end of the run: the status file, then a screen that no longer changes.
for ((i = 0; i < 200; i++)); do
  [[ -s $work/status ]] && break
  sleep 0.05
done
[[ -s $work/status ]] || fail "the program did not end after the last answer"
capture() { tmx capture-pane -p -t screen -S - -E -; }
before=$(capture)
for ((i = 0; i < 100; i++)); do
  sleep 0.1
  now=$(capture)
  [[ $now == "$before" ]] && break
  before=$now
done
# Whole screen and history, trailing blanks trimmed; the empty rows below the
# last line written are not part of it.
mapfile -t screen < <(printf '%s\n' "$now" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')

status=$(< "$work/status")
[[ $status == 0 ]] || fail "exit status $status, expected 0"

# Characters at given columns (counting the first as 1) of one line.
expect_at() {
  local row=$1 glyph=$2 column
  shift 2
  for column in "$@"; do
    [[ ${screen[row]:column-1:1} == "$glyph" ]] ||
      fail "line $((row + 1)): '$glyph' expected in column $column: '${screen[row]}'"
  done
}
box=-1
for i in "${!screen[@]}"; do
  if [[ ${screen[i]} == ╔* ]]; then box=$i && break; fi
done
((box >= 0)) || fail "no line-kind box"
for row in $box $((box + 1)) $((box + 2)); do
  ((${#screen[row]} == 58)) || fail "line $((row + 1)): the box is not 58 columns wide"
done
expect_at $box ╔ 1 && expect_at $box ╗ 58
expect_at $((box + 1)) ║ 1 58
expect_at $((box + 2)) ╚ 1 && expect_at $((box + 2)) ╝ 58
# The units table right below the box: its separators in columns 35 to 55.
expect_at $((box + 3)) │ 35 40 45 50 55
expect_at $((box + 4)) ╪ 35 40 45 50 && expect_at $((box + 4)) ╡ 55
expect_at $((box + 5)) │ 35 40 45 50 55
expect_at $((box + 6)) │ 35 40 45 50 55

# Every answer on the line of its prompt, in the order typed.
row=0
for i in "${!prompts[@]}"; do
  typed="${prompts[i]} ${answers[i]}"
  typed=${typed%" "} # the capture trims a line's trailing blanks
  while ((row < ${#screen[@]})) && [[ ${screen[row]} != *"$typed" ]]; do ((++row)); done
  ((row < ${#screen[@]})) || fail "answer '${answers[i]}' not found on a line of prompt '${prompts[i]}'"
  ((++row))
done

# Empty lines only where the dialogue writes one: below the banner's byline,
# below the units table's answer and below the attenuation lines.
[[ -n ${screen[0]} ]] || fail "the screen starts with an empty line"
for ((i = 1; i < ${#screen[@]}; i++)); do
  if [[ -z ${screen[i]} ]]; then
    case ${screen[i - 1]} in
      *"design aid" | *"│   ?"* | *"Total:"*) ;;
      *) fail "stray empty line $((i + 1)), below '${screen[i - 1]}'" ;;
    esac
  fi
done
[[ ${screen[-1]} == "Stop - Program terminated." ]] ||
  fail "the last line is not the end message: '${screen[-1]}'"
[[ ${screen[-2]} == *"${prompts[-1]} ${answers[-1]}" ]] ||
  fail "the end message is not right below the last answer"

if [[ ${KELOVARD_REGENERATE-} == 1 ]]; then
  printf '%s\n' "${screen[@]}" > "$expected"
  echo "regenerated $expected"
  exit 0
fi
diff -u "$expected" <(printf '%s\n' "${screen[@]}") || fail "the screen differs from $expected"
echo "screen matches $expected (${#screen[@]} lines, exit status 0)"
