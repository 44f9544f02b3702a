# Fails when a simulation library calls a C maths function whose result the
# C library may round differently from one peer to another. Square root and
# the functions IEEE arithmetic defines exactly (rounding to whole numbers,
# absolute value, remainders, minimum and maximum, scaling by powers of two)
# give the same bits everywhere; transcendental functions must come from the
# engine's own UM functions.
#
#   cmake -DNM=<nm> -DLIBRARIES=<a;b;...> -P CheckSimulationMaths.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT NM OR NOT LIBRARIES)
  message(FATAL_ERROR "NM and LIBRARIES must be given")
endif()

set(theMathFunctions
  acos asin atan atan2 cos sin tan cosh sinh tanh acosh asinh atanh sincos
  exp exp2 exp10 expm1 log log2 log10 log1p logb ilogb pow hypot cbrt sqrt
  erf erfc tgamma lgamma j0 j1 jn y0 y1 yn
  ceil floor trunc round lround llround nearbyint rint lrint llrint
  fabs fmod remainder remquo copysign fmin fmax fdim fma modf ldexp frexp scalbn scalbln nextafter nexttoward)
set(theExact
  sqrt ceil floor trunc round lround llround nearbyint rint lrint llrint
  fabs fmod remainder copysign fmin fmax modf ldexp frexp scalbn scalbln)

set(theFailures "")
foreach(theLibrary IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -u --format=posix ${theLibrary}
                  OUTPUT_VARIABLE theOutput RESULT_VARIABLE theResult ERROR_VARIABLE theError)
  if(NOT theResult EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${theLibrary}: ${theError}")
  endif()
  string(REPLACE "\n" ";" theLines "${theOutput}")
  foreach(theLine IN LISTS theLines)
    string(REGEX MATCH "^[^ ]+" theSymbol "${theLine}")
    # A shared library names its imports with their symbol version
    # (sinf@GLIBC_2.2.5); the function is the part before it.
    string(REGEX REPLACE "@.*$" "" theSymbol "${theSymbol}")
    # A C maths function, its float (f) or long double (l) form, or the
    # glibc entry points they map to (__sin_finite and the like).
    string(REGEX REPLACE "^__(.*)_finite$" "\\1" theName "${theSymbol}")
    string(REGEX REPLACE "^(.+)[fl]$" "\\1" theBase "${theName}")
    set(theFunction "")
    if(theName IN_LIST theMathFunctions)
      set(theFunction "${theName}")
    elseif(theBase IN_LIST theMathFunctions)
      set(theFunction "${theBase}")
    endif()
    if(theFunction AND NOT theFunction IN_LIST theExact)
      get_filename_component(theFile "${theLibrary}" NAME)
      list(APPEND theFailures "${theFile}: ${theSymbol}")
    endif()
  endforeach()
endforeach()

if(theFailures)
  list(REMOVE_DUPLICATES theFailures)
  string(REPLACE ";" "\n  " theText "${theFailures}")
  message(FATAL_ERROR "The simulation calls C maths functions; use the UM functions instead:\n  ${theText}")
endif()
message(STATUS "The simulation libraries call no inexact C maths function.")
