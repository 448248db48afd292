/*
 * A camera host in C, built against the installed headers: loads each plug-in named on the
 * command line from the installed plug-in folder by its file name and checks the table header
 * that GetSensorLibraryAPIs fills.
 * Usage: sensor_host <plug-in folder> <sensor>...
 */
#include <camera-sensors/sensor_imx219.h>
#include <camera-sensors/sensor_imx586.h>
#include <camera-sensors/sensor_lt7911uxc.h>
#include <camera-sensors/sensor_ov2685.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static int checkPlugin(const char* folder, const char* sensor) {
  char path[4096];
  snprintf(path, sizeof path, "%s/libsensor_%s.so", folder, sensor);
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    printf("%s: %s\n", sensor, dlerror());
    return 1;
  }
  GetSensorLibraryAPIsFn getApis = (GetSensorLibraryAPIsFn)dlsym(handle, "GetSensorLibraryAPIs");
  SensorLibraryAPITable table;
  memset(&table, 0xA5, sizeof table);
  if (getApis != NULL) getApis(&table);
  const int failed = getApis == NULL || table.headerWords[1] != 1 || table.headerWords[2] != 0;
  printf("%s: %s\n", sensor, failed ? "table not filled" : "table filled");
  dlclose(handle);
  return failed;
}

int main(int argc, char** argv) {
  int failed = argc < 3;
  for (int i = 2; i < argc; ++i) failed |= checkPlugin(argv[1], argv[i]);
  puts(failed ? "sensor host failed" : "sensor host ok");
  return failed;
}
