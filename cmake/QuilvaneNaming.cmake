# File name and soname of the shared object.
#
# Elsewhere the usual versioned names: libquilvane.so.<version>, soname
# libquilvane.so.<soversion>, with the namelinks. Android apps bundle the
# library per ABI and load it by its plain file name, so there it is
# quilvane_<abi>.so, unversioned, with the same text as its soname. The NDK's
# toolchain file sets ANDROID and ANDROID_ABI.

# Sets QUILVANE_LIBRARY_FILE_NAME and QUILVANE_LIBRARY_SONAME in the caller's
# scope. Pure logic, so that a cmake -P script can check it.
function(quilvane_library_naming version soversion)
  if(ANDROID)
    if(NOT ANDROID_ABI)
      message(FATAL_ERROR "ANDROID is set but ANDROID_ABI is not")
    endif()
    set(file "quilvane_${ANDROID_ABI}.so")
    set(soname "${file}")
  else()
    set(file "libquilvane.so.${version}")
    set(soname "libquilvane.so.${soversion}")
  endif()
  set(QUILVANE_LIBRARY_FILE_NAME "${file}" PARENT_SCOPE)
  set(QUILVANE_LIBRARY_SONAME "${soname}" PARENT_SCOPE)
endfunction()

# Gives the shared library target those names.
function(quilvane_name_library target version soversion)
  quilvane_library_naming(${version} ${soversion})
  if(ANDROID)
    # One fixed name: no version suffix and no namelinks. Without a
    # SOVERSION the soname is the file name itself.
    set_target_properties(${target} PROPERTIES
      PREFIX "" OUTPUT_NAME "quilvane_${ANDROID_ABI}" SUFFIX ".so")
  else()
    set_target_properties(${target} PROPERTIES VERSION ${version} SOVERSION ${soversion})
  endif()
  set(QUILVANE_LIBRARY_FILE_NAME "${QUILVANE_LIBRARY_FILE_NAME}" PARENT_SCOPE)
  set(QUILVANE_LIBRARY_SONAME "${QUILVANE_LIBRARY_SONAME}" PARENT_SCOPE)
endfunction()
