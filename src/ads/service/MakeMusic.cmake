# cmake -DSOX=... -DDIR=... -P MakeMusic.cmake
# Three short, soft loops for the background of text advertisements: chords
# of three tones with a slow tremolo or plucked, faded in and out so they
# loop without a click.
file(MAKE_DIRECTORY "${DIR}")
set(loops
  "1|sine 261.63 sine 329.63 sine 392.00 tremolo 2 40"
  "2|sine 220.00 sine 261.63 sine 329.63 tremolo 1.5 30"
  "3|pluck 174.61 pluck 220.00 pluck 261.63")
foreach(loop IN LISTS loops)
  string(REPLACE "|" ";" parts "${loop}")
  list(GET parts 0 n)
  list(GET parts 1 sound)
  separate_arguments(sound UNIX_COMMAND "${sound}")
  set(out "${DIR}/BG_Music_${n}.wav")
  execute_process(
    COMMAND "${SOX}" -r 44100 -c 3 -n -r 22050 -c 1 -b 16 "${out}.tmp.wav" synth 4 ${sound} fade q 0.4 4 0.4 gain -n -14 rate 22050
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE "${out}.tmp.wav")
    message(FATAL_ERROR "Making ${out} failed: ${err}")
  endif()
  file(RENAME "${out}.tmp.wav" "${out}")
endforeach()
