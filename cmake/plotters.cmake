# The figures and their plotters: the figure table (figures/figure_table.cmake)
# names each figure once, and everything else that lists figures takes it
# from there.

# One line of the figure table: the figure's program (also its folder), its
# name in plotpreview, its record (the type of RECORD.h in the folder),
# what the help texts call it and its command line as usage shows it. Adds
# the program to STEPTABLE_PLOTTERS and the figure to the generated
# figure_table.h (figures/).
function(steptable_figure program figure record what arguments)
  list(APPEND STEPTABLE_PLOTTERS ${program})
  set(STEPTABLE_PLOTTERS ${STEPTABLE_PLOTTERS} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY steptable_figure_records ${record})
  # The name's four texts, as figure_name holds them.
  set_property(GLOBAL APPEND PROPERTY steptable_figure_names
    "${figure}|${program}|${what}|${arguments}")
endfunction()

# A plotter program: the figure's library from its folder, run on the board
# by the folder's main.cpp. The figure libraries are gathered for the
# figure table (figures/).
function(steptable_plotter program figure_library)
  add_executable(${program} main.cpp)
  # The board library last: it resolves the board output's calls.
  target_link_libraries(${program} PRIVATE ${figure_library} board_output board_library)
  install(TARGETS ${program})
  set_property(GLOBAL APPEND PROPERTY steptable_figure_libraries ${figure_library})
endfunction()
