# Debian's hunspell-ko, the open Korean dictionary that the build reads
# where the package installs it (never copied into the repository): the
# main dictionary's vocabulary (src/IDX) and the retrieval engine's word
# lists (src/varivuz/src) are converted from it by ma_hunspell_conv.
set(HUNSPELL_KO_AFF /usr/share/hunspell/ko.aff)
set(HUNSPELL_KO_DIC /usr/share/hunspell/ko.dic)
foreach(f ${HUNSPELL_KO_AFF} ${HUNSPELL_KO_DIC})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/install-deps.sh (hunspell-ko)")
  endif()
endforeach()
