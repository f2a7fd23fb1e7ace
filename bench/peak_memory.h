// The process's own peak resident memory, as the kernel keeps it for the
// memory benchmarks' child programs.
#pragma once

// The VmHWM line of /proc/self/status, in KiB; 0 when it cannot be read.
long own_vm_hwm_kib();
