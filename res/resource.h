/* Resource ids of the dialog, shared by the resource script and the program. */
#ifndef MPDEMO_RESOURCE_H
#define MPDEMO_RESOURCE_H

#define IDI_APP 107

#define IDC_NUMBER 1000
#define IDC_FACTOR 1001
#define IDC_FACTOR_FOUND 1002
#define IDC_STATUS 1003
#define IDC_RHO_GROUP 1004
#define IDC_MPFR_VERSION 1005
#define IDC_MPIR_VERSION 1006
#define IDC_GMP_VERSION 1007
#define IDC_PI_GROUP 1008
#define IDC_CALCULATE 1009
#define IDC_PI_DIGITS 1010
#define IDC_EXIT 1011
#define IDC_TIME 1012

#endif
