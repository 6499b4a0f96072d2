# The analyser's code tables and dictionaries, generated at build time.
#
# gen_codetables writes the KS X 1001 / Johab tables as a source of
# morph_indexer (HanjaTbl comes from hanja_gen, see hanja.cmake);
# ma_dicwriter (a build tool, not installed) writes every dictionary file of lib/q_dic from the source lists in
# data/dic (the main one merged with hunspell-ko, below) into
# ${PROJECT_BINARY_DIR}/lib/q_dic, which doubles as the installation root
# of the tests.
set(MA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/MorpAnal)
set(MA_GEN_DIR ${CMAKE_CURRENT_BINARY_DIR}/gen)

add_executable(gen_codetables ${CMAKE_CURRENT_SOURCE_DIR}/gen/codetables/gen_codetables.cpp)
target_link_libraries(gen_codetables PRIVATE foundation)
add_custom_command(
  OUTPUT ${MA_GEN_DIR}/ma_codetables.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MA_GEN_DIR}
  COMMAND gen_codetables ${MA_GEN_DIR}/ma_codetables.cpp
  DEPENDS gen_codetables
  COMMENT "Generating the analyser's code tables")

target_sources(morph_indexer PRIVATE ${MA_GEN_DIR}/ma_codetables.cpp)
target_include_directories(morph_indexer PRIVATE
  ${MA_DIR}/src ${MA_DIR}/dict/src ${MA_DIR}/util-lib ${CMAKE_CURRENT_SOURCE_DIR}/IDX.2001)

add_executable(ma_dicwriter
  ${CMAKE_CURRENT_SOURCE_DIR}/gen/dic/ma_dicwriter.cpp
  ${MA_DIR}/dict/src/ma_code.cpp
  ${MA_DIR}/dict/src/ma_trie.cpp
  ${MA_DIR}/dict/src/ma_limits.cpp
  ${MA_DIR}/dict/src/ma_trie_build.cpp
  ${MA_DIR}/util-lib/ma_memory.cpp
  ${MA_DIR}/util-lib/ma_diag.cpp
  ${MA_GEN_DIR}/ma_codetables.cpp
  ${HANJA_KS_TBL_CPP})
target_include_directories(ma_dicwriter PRIVATE ${MA_DIR}/dict/src ${MA_DIR}/util-lib)
target_link_libraries(ma_dicwriter PRIVATE foundation)

# The main dictionary's list: the open vocabulary of Debian's hunspell-ko and
# the Sino-Korean words of libhangul's Hanja table (HANJA_TXT, hanja.cmake),
# read where the packages install them, merged with data/dic/main.txt by
# ma_hunspell_conv (a build tool, not installed).
include(${PROJECT_SOURCE_DIR}/cmake/hunspell_ko.cmake)
add_executable(ma_hunspell_conv ${CMAKE_CURRENT_SOURCE_DIR}/gen/dic/ma_hunspell_conv.cpp)
target_link_libraries(ma_hunspell_conv PRIVATE foundation)
set(MA_MAIN_LIST ${MA_GEN_DIR}/main.txt)
add_custom_command(
  OUTPUT ${MA_MAIN_LIST}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MA_GEN_DIR}
  COMMAND ma_hunspell_conv ${HUNSPELL_KO_AFF} ${HUNSPELL_KO_DIC} ${PROJECT_SOURCE_DIR}/data/dic/main.txt
          ${MA_MAIN_LIST} ${HANJA_TXT}
  DEPENDS ma_hunspell_conv ${HUNSPELL_KO_AFF} ${HUNSPELL_KO_DIC} ${PROJECT_SOURCE_DIR}/data/dic/main.txt ${HANJA_TXT}
  COMMENT "Converting the hunspell-ko vocabulary for the main dictionary"
  VERBATIM)

set(MA_DIC_OUT ${PROJECT_BINARY_DIR}/lib/q_dic)
set(MA_DIC_FILES)
foreach(pair main:DICMAIN josa:DICJOSA eomi:DICEOMI bojo:DICBOJO
             ntail:DICNTAIL ptail:DICPTAIL btail:DICBTAIL cn:DICCN)
  string(REPLACE ":" ";" kv ${pair})
  list(GET kv 0 kind)
  list(GET kv 1 file)
  set(src ${PROJECT_SOURCE_DIR}/data/dic/${kind}.txt)
  if(kind STREQUAL "main")
    set(src ${MA_MAIN_LIST})
  endif()
  set(outs ${MA_DIC_OUT}/${file}.DIC)
  if(kind MATCHES "tail|cn")
    list(APPEND outs ${MA_DIC_OUT}/${file}.CON)
  endif()
  add_custom_command(
    OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MA_DIC_OUT}
    COMMAND ma_dicwriter ${kind} ${src} ${MA_DIC_OUT}
    DEPENDS ma_dicwriter ${src}
    COMMENT "Writing dictionary ${file}")
  list(APPEND MA_DIC_FILES ${outs})
endforeach()
add_custom_target(q_dic ALL DEPENDS ${MA_DIC_FILES})
add_dependencies(morph_indexer q_dic ma_dicwriter)
install(FILES ${MA_DIC_FILES} DESTINATION lib/q_dic)

# The analyser's tests include its private headers and run the writer; the
# test target exists only once the tests folder is read, hence the deferral.
set_property(GLOBAL PROPERTY MA_TEST_INCLUDES
  ${MA_DIR}/src ${MA_DIR}/dict/src ${MA_DIR}/util-lib ${CMAKE_CURRENT_SOURCE_DIR}/IDX.2001)
function(_ma_wire_tests)
  if(TARGET morph_indexer_tests)
    get_property(dirs GLOBAL PROPERTY MA_TEST_INCLUDES)
    target_include_directories(morph_indexer_tests PRIVATE ${dirs})
    add_dependencies(morph_indexer_tests ma_dicwriter q_dic)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _ma_wire_tests)
