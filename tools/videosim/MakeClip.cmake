# Makes one test clip: cmake -DFFMPEG=... -DWRAP=... -DINPUT=... -DOUT=... -P MakeClip.cmake
# The device format has no escaping: a clip whose bytes hold what the decoder would
# take for an audio marker would be cut in the wrong place. ZorfStreamWrap judges
# each encoding; another quality setting gives other bytes, so the first clean one
# is kept. One encoder thread: with several, the rate control gives other bytes from
# run to run. The sources are seeded where ffmpeg lets them be; the gradients still
# differ from run to run, hence the many settings tried.
foreach(crf 23 24 25 22 26 21 27 28 20 29 19 30 18 31 17 32)
  execute_process(COMMAND ${FFMPEG} -nostdin -v error -y -f lavfi -i ${INPUT} -t 8 -vf scale=720:576,format=yuv420p
                          -c:v libx264 -threads 1 -preset veryfast -crf ${crf} -maxrate 2000k -bufsize 800k -bf 0 -g 25
                          -keyint_min 25 -sc_threshold 0 -x264-params repeat-headers=1 -f h264 ${OUT}
                  RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "ffmpeg could not make ${OUT}")
  endif()
  execute_process(COMMAND ${WRAP} ${OUT} ${OUT}.stream RESULT_VARIABLE clean OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE ${OUT}.stream)
  if(clean EQUAL 0)
    return()
  endif()
endforeach()
file(REMOVE ${OUT})
message(FATAL_ERROR "no clean encoding of ${INPUT}")
