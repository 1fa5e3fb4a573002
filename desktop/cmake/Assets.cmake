# quillspan_embed_assets(<target>
#                        STAGED_DIR <dir>
#                        [STAMP <file>] [DEPENDS <file>...]
#                        [FUNCTION <name>] [QUALITY <0-11>])
#
# Packs every file under STAGED_DIR into an asset store and makes
# the static library <target> from the generated sources: the Brotli streams
# (a blob included with .incbin) and the table, returned by
# `const quillspan::assets::AssetTable& quillspan::assets::<FUNCTION>()`
# (default `embedded_asset_table`, declared in embedded_assets.h). <target>
# links quillspan_assets, so its users get the lookup and request serving.
#
# The packer runs again when STAMP (the file the staging step touches) or any
# of DEPENDS changes, or when the packer itself is rebuilt. Streams of
# unchanged contents are reused from <build>/asset-stream-cache/<target>
# (staging rewrites every file; recompressing ~100 MB of fonts at quality 11
# takes minutes). With STAMP the `frontend` target is made to run first.
# QUALITY is the Brotli quality (default 11). The function may be called for
# several targets; calling it again for an existing target with the same
# arguments does nothing.
function(quillspan_embed_assets target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "STAGED_DIR;STAMP;FUNCTION;QUALITY" "DEPENDS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quillspan_embed_assets(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_STAGED_DIR)
    message(FATAL_ERROR "quillspan_embed_assets(${target}): STAGED_DIR is required")
  endif()
  if(NOT ARG_STAMP AND NOT ARG_DEPENDS)
    message(FATAL_ERROR "quillspan_embed_assets(${target}): give STAMP or DEPENDS, or the store never updates")
  endif()
  if(NOT ARG_FUNCTION)
    set(ARG_FUNCTION embedded_asset_table)
  endif()
  if(NOT DEFINED ARG_QUALITY)
    set(ARG_QUALITY 11)
  endif()

  set(signature "${ARG_STAGED_DIR}|${ARG_STAMP}|${ARG_DEPENDS}|${ARG_FUNCTION}|${ARG_QUALITY}")
  if(TARGET ${target})
    get_target_property(previous ${target} QUILLSPAN_EMBED_SIGNATURE)
    if(previous STREQUAL signature)
      return()
    endif()
    message(FATAL_ERROR "quillspan_embed_assets(${target}): the target exists with other arguments")
  endif()

  string(MAKE_C_IDENTIFIER "quillspan_asset_blob_${target}" symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(blob ${out}/assets.blob)
  set(assembly ${out}/assets.s)
  set(source ${out}/assets.cpp)

  add_custom_command(
    OUTPUT ${blob} ${assembly} ${source}
    COMMAND quillspan-asset-packer
      --staged ${ARG_STAGED_DIR}
      --blob ${blob} --assembly ${assembly} --source ${source}
      --symbol ${symbol} --function ${ARG_FUNCTION}
      --quality ${ARG_QUALITY} --cache ${CMAKE_BINARY_DIR}/asset-stream-cache/${target} --summary
    DEPENDS quillspan-asset-packer ${ARG_STAMP} ${ARG_DEPENDS}
    COMMENT "Packing ${ARG_STAGED_DIR} into the asset store ${target}"
    VERBATIM)
  add_custom_target(${target}_pack DEPENDS ${blob} ${assembly} ${source})
  # The stamp is the output of the frontend target's command in another
  # directory; only a target-level dependency orders them in every generator.
  if(ARG_STAMP AND TARGET frontend)
    add_dependencies(${target}_pack frontend)
  endif()

  add_library(${target} STATIC ${assembly} ${source})
  # .incbin is invisible to the dependency scanner.
  set_source_files_properties(${assembly} PROPERTIES OBJECT_DEPENDS ${blob})
  target_link_libraries(${target} PUBLIC quillspan_assets)
  add_dependencies(${target} ${target}_pack)
  set_target_properties(${target} PROPERTIES QUILLSPAN_EMBED_SIGNATURE "${signature}")
endfunction()
