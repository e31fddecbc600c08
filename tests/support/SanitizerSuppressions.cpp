// Reports of ThreadSanitizer that come from inside the sound libraries
// (ALSA's PulseAudio plugin loads libpulse, which is built without
// ThreadSanitizer: the tool cannot see its locks and atomics and reports
// races in its own threads). Our code is still checked in full; only stacks
// that run inside these libraries are left out.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libpulse.so\n"
         "called_from_lib:libpulsecommon\n"
         "called_from_lib:libasound_module_pcm_pulse.so\n"
         "race:libpulsecommon\n"
         "race:libpulse.so\n"
         "race:libasound_module_pcm_pulse.so\n"
         "mutex:libpulsecommon\n"
         "deadlock:libpulsecommon\n";
}
