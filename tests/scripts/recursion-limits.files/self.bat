(batch* "self.bat")
