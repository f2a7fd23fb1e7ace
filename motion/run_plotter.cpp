#include "run_plotter.h"

#include <cstdio>

#include "console_input.h"
#include "machine_config.h"
#include "pacing_delay.h"
#include "run_clock.h"
#include "run_exit.h"
#include "stepper_port.h"

bool confirm_start() {
  std::fputs("\nStart milling or plotting (Y/n return)? ", stdout);
  std::fflush(stdout);
  return scan_confirmation(stdin);
}

int run_plotter(const curve_plotter& curve) {
  stepper_port::port_open();
  stepper_port::port_power_up();

  const loaded_machine_config loaded = load_machine_config();

  const std::int32_t delay = curve.curve_dialogue();
  echo_machine_config(loaded.config);

  if (!confirm_start()) {
    end_run("\n\nProgram terminated.\n\n");
  }

  motion_state motion = motion_setup(loaded.config, delay);  // pacing total 0.0
  curve.curve_setup(motion);

  run_clock clock;
  clock_start(clock);
  curve.curve_walk(motion);
  curve.curve_closing(motion);
  clock_stop(clock);

  stepper_port::port_power_down();
  print_pacing_total(motion.pacing_total);
  close_machine_config(loaded.file);
  std::fflush(stdout);
  return 0;
}
