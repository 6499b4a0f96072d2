# Hanja data of the indexer, generated at build time from Debian's open data
# (libhangul-data, unicode-data) by hanja_gen: the compiled-in map HjHgMap
# and the analyser's HanjaTbl (sources of morph_indexer) and the tables
# "HANJA2HANGUL.TBL" and "hv_table" in ${PROJECT_BINARY_DIR}/lib/q_dic,
# installed into lib/q_dic.
set(HANJA_TXT /usr/share/libhangul/hanja/hanja.txt)
set(UNIHAN_READINGS /usr/share/unicode/Unihan_Readings.txt.bz2)
set(UNIHAN_VARIANTS /usr/share/unicode/Unihan_Variants.txt.bz2)
set(UNICODE_DATA /usr/share/unicode/UnicodeData.txt)
foreach(f ${HANJA_TXT} ${UNIHAN_READINGS} ${UNIHAN_VARIANTS} ${UNICODE_DATA})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/install-deps.sh (libhangul-data, unicode-data)")
  endif()
endforeach()

add_executable(hanja_gen ${CMAKE_CURRENT_SOURCE_DIR}/gen/hanja/hanja_gen.cpp)
target_link_libraries(hanja_gen PRIVATE foundation)

set(HANJA_DIC_DIR ${PROJECT_BINARY_DIR}/lib/q_dic)
set(HANJA_MAP_CPP ${CMAKE_CURRENT_BINARY_DIR}/hjhg_map.cpp)
set(HANJA_TBL ${HANJA_DIC_DIR}/HANJA2HANGUL.TBL)
set(HANJA_HV ${HANJA_DIC_DIR}/hv_table)
set(HANJA_KS_TBL_CPP ${CMAKE_CURRENT_BINARY_DIR}/hanja_ks_tbl.cpp)
add_custom_command(
  OUTPUT ${HANJA_MAP_CPP} ${HANJA_TBL} ${HANJA_HV} ${HANJA_KS_TBL_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HANJA_DIC_DIR}
  COMMAND hanja_gen ${HANJA_TXT} ${UNIHAN_READINGS} ${UNIHAN_VARIANTS} ${UNICODE_DATA}
          ${HANJA_MAP_CPP} ${HANJA_TBL} ${HANJA_HV} ${HANJA_KS_TBL_CPP}
  DEPENDS hanja_gen ${HANJA_TXT} ${UNIHAN_READINGS} ${UNIHAN_VARIANTS} ${UNICODE_DATA}
  COMMENT "Generating the Hanja map and tables"
  VERBATIM)
target_sources(morph_indexer PRIVATE ${HANJA_MAP_CPP} ${HANJA_KS_TBL_CPP})
install(FILES ${HANJA_TBL} ${HANJA_HV} DESTINATION lib/q_dic)
