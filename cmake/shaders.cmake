# The shader build: HLSL -> SPIR-V .cso, with the binding model of gpu/spirv_reflect.h.
#
# vortex_compile_shaders(<target> OUTPUT_DIR <dir> SOURCES <file.hlsl>...)
#   Adds the custom target <target> (part of ALL) building <dir>/<name>.cso for every
#   source; the stage is the _VS/_GS/_PS/_CS suffix of <name>. Sets <target>_OUTPUTS in
#   the caller's scope. Each shader is compiled by glslang, rewritten and checked by
#   vortex-shader-tool (shaders/tool/), and validated by spirv-val; the .cso appears only
#   when all three pass, so a failed shader is rebuilt next time.

find_program(VORTEX_GLSLANG glslangValidator REQUIRED)
find_program(VORTEX_SPIRV_VAL spirv-val REQUIRED)

# Binding bases: stage base + class base + register (b +0, t +16, s +32, u +48).
# Under --hlsl-iomap glslang shifts by register class, not by descriptor type: --stb
# applies to every t register (textures and StructuredBuffer/ByteAddressBuffer SRVs) and
# --suavb to every u register (RWStructuredBuffer, RWTexture), so --sbb is not needed.
set(VORTEX_SHADER_STAGE_VS vert 0)
set(VORTEX_SHADER_STAGE_GS geom 64)
set(VORTEX_SHADER_STAGE_PS frag 128)
set(VORTEX_SHADER_STAGE_CS comp 192)

function(_vortex_shader_tool)
  if(TARGET vortex-shader-tool)
    return()
  endif()
  add_executable(vortex-shader-tool
    ${PROJECT_SOURCE_DIR}/shaders/tool/main.cpp
    ${PROJECT_SOURCE_DIR}/shaders/tool/semantic_pass.cpp
    ${PROJECT_SOURCE_DIR}/gpu/spirv_reflect.cpp)
  target_include_directories(vortex-shader-tool PRIVATE ${PROJECT_SOURCE_DIR})
  # The optimizer's strip pass removes what only reflection needed.
  find_package(SPIRV-Tools-opt REQUIRED CONFIG)
  target_link_libraries(vortex-shader-tool PRIVATE SPIRV-Tools-opt spirv_libraries)
  vortex_warnings(vortex-shader-tool)
endfunction()

function(vortex_compile_shaders target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    message(FATAL_ERROR "vortex_compile_shaders(${target}): OUTPUT_DIR is required")
  endif()
  _vortex_shader_tool()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}.spirv)
  file(MAKE_DIRECTORY ${ARG_OUTPUT_DIR} ${work})

  set(outputs)
  foreach(src ${ARG_SOURCES})
    get_filename_component(src ${src} ABSOLUTE)
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(src_dir ${src} DIRECTORY)
    string(REGEX MATCH "_(VS|GS|PS|CS)$" suffix "${name}")
    if(NOT suffix)
      message(FATAL_ERROR "${src}: a shader's name must end in _VS, _GS, _PS or _CS")
    endif()
    string(SUBSTRING "${suffix}" 1 2 kind)
    list(GET VORTEX_SHADER_STAGE_${kind} 0 stage)
    list(GET VORTEX_SHADER_STAGE_${kind} 1 base)
    math(EXPR b "${base} + 0")
    math(EXPR t "${base} + 16")
    math(EXPR s "${base} + 32")
    math(EXPR u "${base} + 48")

    set(out ${ARG_OUTPUT_DIR}/${name}.cso)
    set(tmp ${work}/${name})
    # -fhlsl_functionality1 records each semantic as a UserSemantic decoration, which the
    # tool moves into OpName. Every option is followed by its value; nothing takes a
    # file name by accident.
    # Two steps, because Ninja wants a depfile to name the output of its own command.
    add_custom_command(OUTPUT ${tmp}.spv
      COMMAND ${VORTEX_GLSLANG} --quiet -D -V --target-env vulkan1.1 --hlsl-iomap -e main -S ${stage}
              --sub ${stage} ${b} --stb ${stage} ${t} --ssb ${stage} ${s} --suavb ${stage} ${u}
              -fhlsl_functionality1 -I${src_dir} --depfile ${tmp}.d -o ${tmp}.spv ${src}
      DEPENDS ${src}
      DEPFILE ${tmp}.d
      COMMENT "Compiling shader ${name}"
      VERBATIM)
    add_custom_command(OUTPUT ${out}
      COMMAND vortex-shader-tool ${tmp}.spv ${tmp}.cso ${src}
      COMMAND ${VORTEX_SPIRV_VAL} --target-env vulkan1.1 ${tmp}.cso
      COMMAND ${CMAKE_COMMAND} -E copy ${tmp}.cso ${out}
      DEPENDS ${tmp}.spv vortex-shader-tool
      COMMENT "Checking shader ${name}.cso"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()

  add_custom_target(${target} ALL DEPENDS ${outputs})
  set(${target}_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()
