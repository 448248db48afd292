/* A shared library named like a sensor plug-in that lacks GetSensorLibraryAPIs: the host must
 * refuse it with a clear message. */
int CameraHostTestNotAnEntry(void) {
  return 0;
}
