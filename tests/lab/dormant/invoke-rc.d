#!/bin/sh
# Starts, stops and reloads nothing.
