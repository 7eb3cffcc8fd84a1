#!/bin/sh
# Stand-in recogniser program for tests. Each line on standard input is one word heard;
# after every word it writes the transcription so far. When its input ends it writes the
# final transcription followed by "." and exits 0. Options:
#   --say TEXT       first writes TEXT as a line of its own
#   --locale         first writes the locale it was given
#   --pid FILE       writes its process id to FILE
#   --words N        ends on its own after N words
#   --final-delay S  waits S seconds after its input ends before the final line
#   --stubborn       ignores SIGTERM and never ends by itself after its input ends
#   --fail           exits with status 3 when its input ends, writing nothing more
words=0
delay=0
stubborn=0
fail=0
while [ $# -gt 0 ]; do
  case "$1" in
    --say) printf '%s\n' "$2"; shift ;;
    --locale) printf '%s\n' "$MOXIWELL_SPEECH_LOCALE" ;;
    --pid) echo $$ > "$2"; shift ;;
    --words) words=$2; shift ;;
    --final-delay) delay=$2; shift ;;
    --stubborn) stubborn=1 ;;
    --fail) fail=1 ;;
  esac
  shift
done
[ $stubborn -eq 1 ] && trap '' TERM
text=""
count=0
while IFS= read -r word; do
  text="$text$word"
  count=$((count + 1))
  printf '%s\n' "$text"
  [ "$words" -gt 0 ] && [ $count -ge "$words" ] && break
done
if [ $stubborn -eq 1 ]; then
  while :; do sleep 0.05; done
fi
[ $fail -eq 1 ] && exit 3
sleep "$delay"
printf '%s.\n' "$text"
