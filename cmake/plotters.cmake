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
